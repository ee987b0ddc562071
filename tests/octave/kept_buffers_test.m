% On a discrete device (the stand-in says it is one when CPU_CUDA_DISCRETE=1)
% a call leaves its device buffer and its ring of page-locked chunks for the
% next call; clearing the function frees them and ends its threads.
% Run as: octave-cli --norc --no-history kept_buffers_test.m <folder of the functions>
args = argv ();
addpath (args{1});
function mib = resident_mib ()
  status = fileread ("/proc/self/status");
  mib = str2double (regexp (status, 'VmRSS:\s*(\d+)', "tokens", "once"){1}) / 1024;
endfunction
threads = @() numel (dir ("/proc/self/task")) - 2;  # without "." and ".."

before = resident_mib ();
threads_before = threads ();
Y = Kiv_uniform_double (4096, 4096, [1 2 3], [4 5 6], 0);  # 128 MiB: kept on the device, through the whole ring
first = [Y(1), Y(2), Y(3)];  # not Y(1:3): a range of Y would share its data
clear Y
kept = resident_mib () - before;
assert (kept > 128 + 24 && kept < 128 + 32 + 24, "%g MiB kept: expected the 128 MiB buffer and the 32 MiB ring", kept);

Y = Kiv_uniform_double (4096, 4096, [1 2 3], [4 5 6], 0);
assert ([Y(1), Y(2), Y(3)], first);
clear Y
assert (resident_mib () - before < kept + 16, "a second call kept %g MiB more", resident_mib () - before - kept);

clear Kiv_uniform_double
after = resident_mib () - before;
assert (after < 24, "%g MiB still resident after clear (%g MiB were kept)", after, kept);
assert (threads (), threads_before, "threads outlived the cleared function");
Y = Kiv_uniform_double (4096, 4096, [1 2 3], [4 5 6], 0);
assert ([Y(1), Y(2), Y(3)], first);
printf ("kept between calls: %.0f MiB; after clear: %.0f MiB\n", kept, after);
