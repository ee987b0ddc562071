#!/bin/bash
# interrupt_test.sh <octave-cli> <folder of Kiv_stream>
# Ctrl-C (SIGINT) during a long draw from a stream, in an interactive
# session reading its commands from a pipe: the draw stops between pieces,
# the session goes on with the next command at once, nothing is assigned and
# the stream keeps its position. The whole draw takes seconds (its integers
# are accepted on one thread).
set -u
octave=$1 folder=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/commands"
KIV_DIR=$folder "$octave" --interactive --no-gui --norc --no-history --quiet < "$work/commands" > "$work/out" 2>&1 &
pid=$!
exec 3> "$work/commands"
cat >&3 <<'EOF'
addpath (getenv ("KIV_DIR")); s = Kiv_stream (); s.Position = 12345; randi (s, 9, 1, 3); s.Position = 12345;
printf ("drawing\n"); fflush (stdout); t0 = tic; x = randi (s, [0 2^31-1], 15000, 15000, "int32");
printf ("after %.3f s: assigned %d, position %d\n", toc (t0), exist ("x", "var"), double (s.Position)); fflush (stdout);
EOF
for _ in $(seq 600); do grep -q drawing "$work/out" && break; sleep 0.05; done
sleep 0.3
kill -INT "$pid"
for _ in $(seq 200); do grep -q "after [0-9]" "$work/out" && break; sleep 0.05; done
echo "exit" >&3
exec 3>&-
wait "$pid"
cat "$work/out"
line=$(grep -o "after [0-9.]* s: assigned [0-9]*, position [0-9]*" "$work/out") || { echo "FAILED: the session did not go on after the interrupt"; exit 1; }
read -r seconds assigned position <<<"$(sed 's/^after \([0-9.]*\) s: assigned \([0-9]*\), position \([0-9]*\)$/\1 \2 \3/' <<<"$line")"
[ "$assigned" = 0 ] || { echo "FAILED: the interrupted draw assigned its result"; exit 1; }
[ "$position" = 12345 ] || { echo "FAILED: the interrupted draw moved the stream to $position"; exit 1; }
awk -v s="$seconds" 'BEGIN { exit !(s < 1.3) }' || { echo "FAILED: the next command ran $seconds s after the draw began"; exit 1; }
echo "interrupt: the session went on $seconds s after the draw began; the stream did not move"
