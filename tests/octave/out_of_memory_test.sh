#!/bin/sh
# A result that cannot be allocated ends the call with <function>:outOfMemory
# and the number of bytes asked for, for the four functions and a stream's
# draws alike; the stream stays where it was, Octave keeps running and the
# next, smaller call works. Linux overcommits memory, so the child Octave
# runs under a 4 GiB address-space limit.
# Usage: out_of_memory_test.sh <octave-cli> <folder of the functions> <folder of the test helpers>
set -eu
octave=$1 folder=$2 helpers=$3
ulimit -v 4194304
exec "$octave" --norc --no-history --eval "
  addpath ('$folder', '$helpers');
  calls = {@Kiv_uniform_double, 'Kiv_uniform_double', 16384 * 131071 * 8; @Kiv_normal_single, 'Kiv_normal_single', 16384 * 131071 * 4};
  for k = 1:rows (calls)
    [f, name, bytes] = calls{k, :};
    assert_refused (f, [name ':outOfMemory'], sprintf ('%s: cannot allocate %d bytes for the result', name, bytes), ...
                    16384, 131071, [1 2 3], [4 5 6], 0);
    Y = f (1024, 1024, [1 2 3], [4 5 6], 0);
    assert (size (Y), [1024 1024]);
  endfor
  % The native front names the class, the MEX front its native function.
  s = Kiv_stream (7);
  s.Position = 12345;
  draws = {@() rand (s, 16384, 131071), 16384 * 131071 * 8; @() randn (s, 16384, 131071, 'single'), 16384 * 131071 * 4;
           @() randi (s, 9, 65536, 65536, 'int8'), 65536 * 65536; @() randi (s, 9, 1, 2^30, 'uint64'), 2^33;
           @() randperm (s, 4e9), 4e9 * 8};
  for k = 1:rows (draws)
    [f, bytes] = draws{k, :};
    try
      f ();
      error ('the draw of %d bytes returned', bytes);
    catch err
      assert (err.identifier, 'Kiv_stream:outOfMemory');
      assert (regexp (err.message, '^Kiv_stream(?:_native)?: cannot allocate (\d+) bytes for the result$', 'tokens'){1}{1}, ...
              sprintf ('%d', bytes));
    end_try_catch
    assert (s.Position, uint64 (12345));
  endfor
  assert (rand (s, 1, 3), rand (Kiv_stream (7), 1, 12348)(12346:end));
  printf ('out of memory: refused with its identifier, the stream stays, and Octave goes on\n');"
