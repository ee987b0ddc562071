% Calls two functions of one front, unloads them, calls again, and checks
% that the worker threads of the CPU stand-in end with the file that started
% them.
% Run as: octave-cli --norc --no-history unload_test.m <folder of the functions>
args = argv ();
addpath (args{1});
threads = @() numel (dir ("/proc/self/task")) - 2;  # without "." and ".."

before = threads ();
U = Kiv_uniform_double (128, 128, [1 2 3], [4 5 6], 0);
N = Kiv_normal_double (128, 128, [1 2 3], [4 5 6], 0);
assert (threads () > before, "the worker pool did not start");

clear Kiv_uniform_double Kiv_normal_double
assert (threads (), before, "worker threads outlived the unloaded MEX files");

assert (Kiv_uniform_double (128, 128, [1 2 3], [4 5 6], 0), U);
assert (Kiv_normal_double (128, 128, [1 2 3], [4 5 6], 0), N);
clear mex
assert (threads (), before, "worker threads outlived clear mex");
assert (Kiv_uniform_double (128, 128, [1 2 3], [4 5 6], 0), U);
printf ("unload and reload: ok\n");
