#!/bin/bash
# interrupt_after_draw_test.sh <octave-cli> <folder of the MEX front> <folder of the test helpers> <stand-in MEX file>
# Ctrl-C that comes as a MEX draw ends, too late for the draw to see it
# (MATLAB's MEX files, or the last piece in Octave): the draw returns, and
# Octave takes the interrupt at the method's next statement, before the
# stream's place is assigned, so that nothing is assigned and the stream
# stays. The native half is a stand-in that returns with SIGINT pending
# (late_interrupt_mex.cpp, through stand_in_stream_class).
set -u
octave=$1 folder=$2 helpers=$3 native=$4
out=$(printf '%s\n' "addpath ('$helpers'); work = stand_in_stream_class ('$folder', '$native'); s = Kiv_stream (); x = rand (s, 6);" \
        "printf ('after: assigned %d, position %d\n', exist ('x', 'var'), double (s.Position)); rmpath (work);" \
        "confirm_recursive_rmdir (false); rmdir (work, 's');" |
      "$octave" --interactive --no-gui --norc --no-history --quiet 2>&1)
echo "$out"
line=$(grep -o "after: assigned [0-9]*, position [0-9]*" <<<"$out") || { echo "FAILED: the session did not go on"; exit 1; }
[ "$line" = "after: assigned 0, position 5" ] || { echo "FAILED: expected nothing assigned at position 5"; exit 1; }
echo "interrupt after a draw: nothing assigned, the stream did not move"
