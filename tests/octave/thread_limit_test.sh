#!/bin/bash
# thread_limit_test.sh <octave-cli> <folder of the functions and Kiv_stream> <the engine's library>
# Under a limit on the user's processes that leaves room for few of the 16
# workers asked for, the functions and a stream's draws still give their
# values, on the threads that could start. Root is not held to the limit,
# so as root the test runs as nobody (alone: the limit counts all of the
# user's processes), on copies of the files in a folder that nobody can read.
set -eu
octave=$1 folder=$2 engine=$3
run() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp "$@"
  else
    "$@"
  fi
}
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
chmod 755 "$copy"
# Under the name the modules record (the engine's SONAME), which
# LD_LIBRARY_PATH finds: nobody cannot read the build folder of their run path.
soname=$(readelf -d "$engine" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
cp "$engine" "$copy/${soname:-$(basename "$engine")}"
# The front's functions and help files, and the class with its methods.
for file in "$folder"/*.m "$folder"/*.oct "$folder"/*.mex "$folder"/@Kiv_stream "$folder"/+Kiv_stream; do
  if [ -e "$file" ]; then cp -r "$file" "$copy"/; fi
done
chmod -R a+rX "$copy"
# The limit counts every thread of the user's processes; OpenBLAS would
# start one per core at Octave's start.
run env OPENBLAS_NUM_THREADS=1 CPU_CUDA_WORKERS=16 LD_LIBRARY_PATH="$copy" KIV_DIR="$copy" bash -c "ulimit -u 4 && exec \"$octave\" -q --no-gui --eval '
  addpath (getenv (\"KIV_DIR\"));
  s = Kiv_stream ();
  x = rand (s, 1000);
  assert (size (x), [1000 1000]);
  s.Position = 0;
  assert (rand (s, 1, 5), x(1:5));
  y = Kiv_normal_double (128, 256, [1 2 3], [4 5 6], 0);
  assert (all (isfinite (y(:))));
  disp (\"thread limit: the values came on the threads that could start\")'"
