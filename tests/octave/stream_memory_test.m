% A large draw is written in place: in a fresh process, rand (s, ...) of
% 2 GiB raises the peak resident size by at most the result and 64 MiB. And
% a draw of 2^31 values or more, made of several groups of launches, holds
% the right values where one group ends and the next begins.
% Run as: octave-cli --norc --no-history stream_memory_test.m <folder of the front>
args = argv ();
addpath (args{1}, fileparts (mfilename ("fullpath")));
function [rss, peak] = resident_mib ()
  status = fileread ("/proc/self/status");
  rss = str2double (regexp (status, 'VmRSS:\s*(\d+)', "tokens", "once"){1}) / 1024;
  peak = str2double (regexp (status, 'VmHWM:\s*(\d+)', "tokens", "once"){1}) / 1024;
endfunction

s = Kiv_stream ();
rand (s, 100);   # loads the class and the native half, starts the workers
before = resident_mib ();
Y = rand (s, 16384, 16384);   # 2 GiB of doubles
[during, peak] = resident_mib ();
result_mib = numel (Y) * 8 / 2^20;
assert (peak - before <= result_mib + 64,
        "peak %.0f MiB over %.0f MiB before, for a result of %.0f MiB", peak, before, result_mib);
assert (Y(end) > 0 && Y(end) <= 1);
clear Y
after = resident_mib ();
assert (after - before <= 64, "%.0f MiB still resident after clear", after - before);
s = Kiv_stream ([1 2 3], [4 5 6]);
s.Position = 5;
Y = rand (s, 2^31 + 3, 1, "single");   # 8 GiB
for first = [2^30 - 2, 2^31 - 2, numel(Y) - 4]
  z = mrg32k3a_skip_reference ([1 2 3], [4 5 6], 5 + first, 4);
  assert (Y(first + (1:4)), single (z) * single (2^-32));
endfor
clear Y
printf ("2 GiB draw: peak %.0f MiB over %.0f MiB before (result %.0f MiB)\n", peak, before, result_mib);
