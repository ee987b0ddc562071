1;
% failures_test.m <folder of the functions and Kiv_stream>
% Runtime failures made from a plain session (CPU_CUDA_FAIL) and malformed
% settings of the environment: each call raises an error under its
% identifier, Octave stays up, a stream does not move, and once the setting
% is gone the next call gives the right values.

function [err, returned] = call_failing (f)
  err = [];
  returned = true;
  try
    f ();
  catch caught
    err = caught;
    returned = false;
  end_try_catch
endfunction

function expect_failure (what, f, identifier, message_part)
  [err, returned] = call_failing (f);
  assert (! returned, "%s returned instead of raising %s", what, identifier);
  assert (strcmp (err.identifier, identifier), "%s: identifier %s, expected %s", what, err.identifier, identifier);
  assert (! isempty (strfind (err.message, message_part)), ...
          "%s: message '%s' does not contain '%s'", what, err.message, message_part);
endfunction

arguments = argv ();
addpath (arguments{1});

functions = {@Kiv_uniform_double, @Kiv_normal_double, @Kiv_uniform_single, @Kiv_normal_single};
args = {128, 256, [1 2 3], [4 5 6], 7};
for k = 1:numel (functions)
  expected{k} = functions{k} (args{:});
endfor
% Draws of more values than are made on the calling thread (64), so
% that they launch.
s = Kiv_stream ([1 2 3], [4 5 6]);
s.Position = 1000;
expected_rand = rand (s, 9, 10);
s.Position = 1000;
expected_randn = randn (s, 9);
s.Position = 1000;
expected_randi = randi (s, [-5 2^31], 1, 90);
s.Position = 1000;
expected_few = rand (s, 8, 8);
s.Position = 1000;
expected_few_normal = randn (s, 8, 8);
s.Position = 1000;

failures = {"launch", "unspecified launch failure. The GPU cannot be used again in this session";
            "launch=no_kernel_image", "no kernel image is available for execution on the device. This GPU has compute capability";
            "launch:0=invalid_configuration", "invalid configuration argument";
            "host_register", "cannot map the result for the device"};
for c = 1:rows (failures)
  setenv ("CPU_CUDA_FAIL", failures{c, 1});
  for k = 1:numel (functions)
    name = func2str (functions{k});
    expect_failure ([name " with " failures{c, 1}], @() functions{k} (args{:}), [name ":device"], failures{c, 2});
  endfor
  draws = {@() rand (s, 9, 10), @() randn (s, 9), @() randi (s, [-5 2^31], 1, 90)};
  for d = 1:numel (draws)
    expect_failure (sprintf ("draw %d with %s", d, failures{c, 1}), draws{d}, "Kiv_stream:device", failures{c, 2});
    assert (s.Position == 1000, "a failed draw does not move the stream");
  endfor
  % 64 values are made without the device, and so do not fail.
  assert (rand (s, 8, 8), expected_few);
  s.Position = 1000;
  assert (randn (s, 8, 8), expected_few_normal);
  s.Position = 1000;
  unsetenv ("CPU_CUDA_FAIL");
  for k = 1:numel (functions)
    assert (functions{k} (args{:}), expected{k});
  endfor
  assert (rand (s, 9, 10), expected_rand);
  s.Position = 1000;
endfor
% The README's way to build for the card is named.
setenv ("CPU_CUDA_FAIL", "launch=no_kernel_image");
expect_failure ("no kernel image", @() Kiv_uniform_double (args{:}), "Kiv_uniform_double:device", ...
                "Build for this GPU as the README says (\"Building for a GPU\")");
unsetenv ("CPU_CUDA_FAIL");

settings = {"CPU_CUDA_WORKERS", "abc", "CPU_CUDA_WORKERS is 'abc'; expected a whole number from 1 to 4096";
            "CPU_CUDA_WORKERS", "8 ", "CPU_CUDA_WORKERS is '8 '";
            "CPU_CUDA_THREAD_ORDER", "bogus", "CPU_CUDA_THREAD_ORDER is 'bogus'; expected index, reversed or shuffled:<seed>";
            "CPU_CUDA_LANES", "off", "CPU_CUDA_LANES is 'off'; expected 0 or 1";
            "CPU_CUDA_FAIL", "lunch", "CPU_CUDA_FAIL is 'lunch'; expected NAME[:N][=ERROR]"};
for c = 1:rows (settings)
  setenv (settings{c, 1}, settings{c, 2});
  expect_failure (settings{c, 1}, @() Kiv_normal_single (args{:}), "Kiv_normal_single:setting", settings{c, 3});
  expect_failure (settings{c, 1}, @() randn (s, 9), "Kiv_stream:setting", settings{c, 3});
  expect_failure (settings{c, 1}, @() rand (s), "Kiv_stream:setting", settings{c, 3});   # made without a launch
  assert (s.Position, uint64 (1000));
  unsetenv (settings{c, 1});
endfor
assert (randn (s, 9), expected_randn);
s.Position = 1000;
assert (randi (s, [-5 2^31], 1, 90), expected_randi);
printf ("failures: every failure raised its error, and the next calls were right\n");
