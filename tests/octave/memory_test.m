% After a large result is cleared, the process's resident size is back
% within 64 MiB of where it was, plus what the stand-in may keep for reuse
% (given in MiB; 0 for the .oct functions, which keep nothing).
% Run as: octave-cli --norc --no-history memory_test.m <folder of the functions> <MiB kept for reuse>
args = argv ();
addpath (args{1});
kept_mib = str2double (args{2});
function mib = resident_mib ()
  status = fileread ("/proc/self/status");
  mib = str2double (regexp (status, 'VmRSS:\s*(\d+)', "tokens", "once"){1}) / 1024;
endfunction

Kiv_uniform_double (128, 128, [1 2 3], [4 5 6], 0);  # loads the functions and starts the workers
Kiv_normal_single (128, 128, [1 2 3], [4 5 6], 0);
before = resident_mib ();
for call = {@Kiv_normal_double, @Kiv_uniform_double, @Kiv_normal_single}
  Y = call{1} (8192, 8192, [1 2 3], [4 5 6], 0);  # 512 MiB of doubles, 256 MiB of singles
  during = resident_mib ();
  assert (during - before > 200, "the result was not resident: %g MiB", during - before);
  clear Y
  after = resident_mib ();
  assert (after - before <= 64 + kept_mib, "%s: %g MiB still resident after clear (%g MiB before)",
          func2str (call{1}), after - before, before);
endfor
printf ("resident size returns after clear: %.0f MiB before, %.0f MiB after\n", before, after);
