#!/bin/bash
# interrupt_test.sh <octave-cli> <folder of Kiv_stream>
# Ctrl-C (SIGINT) during a long draw from a stream stops it between pieces:
# the draw ends within a second, assigns nothing, and the stream keeps its
# position. The whole draw takes seconds (its integers are accepted on one
# thread).
set -u
octave=$1 folder=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
KIV_DIR=$folder "$octave" -q --no-gui --eval '
  addpath (getenv ("KIV_DIR"));
  s = Kiv_stream ();
  s.Position = 12345;
  printf ("drawing\n"); fflush (stdout);
  t0 = tic;
  unwind_protect
    x = randi (s, [0 2^31-1], 15000, 15000, "int32");
  unwind_protect_cleanup
    printf ("after %.3f s: assigned %d, position %d\n", toc (t0), exist ("x", "var"), double (s.Position));
    fflush (stdout);
  end_unwind_protect' > "$out" 2>&1 &
pid=$!
for _ in $(seq 600); do grep -q drawing "$out" && break; sleep 0.05; done
sleep 0.3
kill -INT "$pid"
wait "$pid"
cat "$out"
line=$(grep "^after" "$out") || { echo "FAILED: the draw's cleanup did not run"; exit 1; }
read -r seconds assigned position <<<"$(sed 's/^after \([0-9.]*\) s: assigned \([0-9]*\), position \([0-9]*\)$/\1 \2 \3/' <<<"$line")"
[ "$assigned" = 0 ] || { echo "FAILED: the interrupted draw assigned its result"; exit 1; }
[ "$position" = 12345 ] || { echo "FAILED: the interrupted draw moved the stream to $position"; exit 1; }
awk -v s="$seconds" 'BEGIN { exit !(s < 1.3) }' || { echo "FAILED: the draw ended $seconds s after it began"; exit 1; }
echo "interrupt: the draw stopped after $seconds s, the stream did not move"
