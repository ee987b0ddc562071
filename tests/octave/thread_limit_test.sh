#!/bin/bash
# thread_limit_test.sh <octave-cli> <folder of the functions and Kiv_stream>
# Under a limit on the user's processes that leaves no room for a worker
# thread, the functions and a stream's draws still give their values, on
# the calling thread. Root is not held to the limit, so as root the test
# runs as nobody; exits 77 (skipped) when nobody cannot read the folder.
set -u
octave=$1 folder=$2
run() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp "$@"
  else
    "$@"
  fi
}
if ! run test -r "$folder/Kiv_stream.m"; then
  echo "skipped: the user nobody cannot read $folder"
  exit 77
fi
# The limit counts every thread of the user's processes; OpenBLAS would
# start one per core at Octave's start.
run env OPENBLAS_NUM_THREADS=1 KIV_DIR="$folder" bash -c "ulimit -u 2 && exec \"$octave\" -q --no-gui --eval '
  addpath (getenv (\"KIV_DIR\"));
  s = Kiv_stream ();
  x = rand (s, 1000);
  assert (size (x), [1000 1000]);
  s.Position = 0;
  assert (rand (s, 1, 5), x(1:5));
  y = Kiv_normal_double (128, 256, [1 2 3], [4 5 6], 0);
  assert (all (isfinite (y(:))));
  disp (\"thread limit: the values came on the calling thread\")'"
