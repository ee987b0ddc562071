#!/bin/sh
# A result that cannot be allocated ends the call with <function>:outOfMemory
# and the number of bytes asked for; Octave keeps running and the next,
# smaller call works. Linux overcommits memory, so the child Octave runs
# under a 4 GiB address-space limit.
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
  printf ('out of memory: refused with its identifier, and Octave goes on\n');"
