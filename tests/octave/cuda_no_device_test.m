% The CUDA build of one front in Octave. Without a usable device a call ends
% in a clear Octave error and Octave keeps running; with one, the functions'
% own test blocks and the stream class's tests run.
% Run as: octave-cli --norc --no-history cuda_no_device_test.m <folder of the functions>
args = argv ();
addpath (args{1}, fileparts (mfilename ("fullpath")));
functions = {"Kiv_uniform_double", "Kiv_normal_double", "Kiv_uniform_single", "Kiv_normal_single"};
bytes = [131072 131072 65536 65536];
try
  Kiv_uniform_double (128, 128, [1 2 3], [4 5 6], 0);
  has_device = true;
catch
  has_device = false;
end_try_catch

if (has_device)
  ok = all (cellfun (@(f) test (f), functions));
  source (fullfile (fileparts (mfilename ("fullpath")), "stream_test.m"));  # raises on a failure
  exit (! ok);
endif

for k = 1:numel (functions)
  for attempt = 1:2  # the failure leaves nothing behind that breaks the next call
    try
      feval (functions{k}, 128, 128, [1 2 3], [4 5 6], 0);
      error ("%s returned without a device", functions{k});
    catch err
      assert (err.identifier, [functions{k} ":device"]);
      expected = sprintf ("cannot allocate %d bytes of device memory", bytes(k));
      assert (! isempty (strfind (err.message, expected)), err.message);
    end_try_catch
  endfor
endfor
% Argument errors still come first, before any device call.
try
  Kiv_uniform_double (100, 100, [1 2 3], [4 5 6], 0);
catch err
  assert (err.identifier, "Kiv_uniform_double:multiple");
end_try_catch
% A stream is made on the host; its draws fail and leave it where it was.
s = Kiv_stream ([1 2 3], [4 5 6], "Substream", 2);
for attempt = 1:2
  try
    randn (s, 100, 100);
    error ("Kiv_stream returned without a device");
  catch err
    assert (err.identifier, "Kiv_stream:device");
  end_try_catch
endfor
assert ([s.Substream double(s.Position)], [2 0]);
try
  rand (s, 2.5);
catch err
  assert (err.identifier, "Kiv_stream:size");
end_try_catch
printf ("no CUDA device: the functions in %s fail cleanly, Octave keeps running\n", args{1});
