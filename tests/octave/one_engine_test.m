1;
% one_engine_test.m <folder of the functions and Kiv_stream>
% Run with CPU_CUDA_WORKERS=4: every native file of a session reaches the
% one engine of the process, so calling all four functions and drawing from
% a stream starts one pool (at most 4 threads more than before the first
% call; on a discrete device one more, the copy stream's) and maps what one
% file maps: VmSize grows by what the first call
% added, plus at most 64 MiB for each thread of the pool, which the C
% library reserves for a thread's heap when the thread first allocates
% (an engine per file would add some 200 MiB each).

function n = threads ()
  n = numel (dir ("/proc/self/task")) - 2;
endfunction

function mib = address_space ()
  status = fileread ("/proc/self/status");
  mib = str2double (regexp (status, 'VmSize:\s*(\d+)', "tokens", "once"){1}) / 1024;
endfunction

arguments = argv ();
addpath (arguments{1});
assert (getenv ("CPU_CUDA_WORKERS"), "4");
threads_before = threads ();
space_before = address_space ();
Kiv_uniform_double (128, 256, [1 2 3], [4 5 6], 0);
first_growth = address_space () - space_before;
Kiv_normal_double (128, 256, [1 2 3], [4 5 6], 0);
Kiv_uniform_single (128, 256, [1 2 3], [4 5 6], 0);
Kiv_normal_single (128, 256, [1 2 3], [4 5 6], 0);
s = Kiv_stream ();
rand (s, 100);
randn (s, 10);
randi (s, 5, 10);
added = threads () - threads_before;
growth = address_space () - space_before;
printf ("one engine: %d threads added; address space grew %.0f MiB (%.0f MiB at the first call)\n", ...
        added, growth, first_growth);
allowed = 4 + strcmp (getenv ("CPU_CUDA_DISCRETE"), "1");
assert (added <= allowed, "%d threads were added, more than %d", added, allowed);
assert (growth <= first_growth + 64 * (added + 1), "the address space grew %.0f MiB, %.0f MiB at the first call", ...
        growth, first_growth);
