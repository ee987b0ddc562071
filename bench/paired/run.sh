#!/bin/bash
# The change against the commit it starts from, in one process: builds both
# trees as shared objects (this folder's CMake project), compares their
# values on every instruction set (lane_digests), then times them side by
# side (paired_bench): the one-core cases pinned to one core, the all-core
# cases on every core.
#
#   bench/paired/run.sh BASE_COMMIT [CORE] [benchmark flags]
#
# Leaves its builds in ${KIV_PAIRED_DIR:-/tmp/kiv_paired}.
set -euo pipefail
base_commit=${1:?usage: run.sh BASE_COMMIT [CORE] [benchmark flags]}
core=${2:-1}
shift $(($# < 2 ? $# : 2))
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
work=${KIV_PAIRED_DIR:-/tmp/kiv_paired}
mkdir -p "$work"

# The base's files keep their commit's times, older than a build made of
# another base: its build starts afresh whenever the base changes.
base_sha=$(git -C "$tree" rev-parse "$base_commit")
if [ "$(cat "$work/base.commit" 2>/dev/null)" != "$base_sha" ]; then
  rm -rf "$work/base-tree" "$work/base"
  mkdir -p "$work/base-tree"
  git -C "$tree" archive "$base_sha" | tar -x -C "$work/base-tree"
  echo "$base_sha" >"$work/base.commit"
fi

for build in base new; do
  source_tree=$tree
  [ "$build" = base ] && source_tree=$work/base-tree
  cmake -S "$here" -B "$work/$build" -DKIV_TREE="$source_tree" -DCMAKE_BUILD_TYPE=Release >"$work/$build.log"
  cmake --build "$work/$build" -j "$(nproc)" >>"$work/$build.log"
done

echo "base: $(git -C "$tree" rev-parse --short "$base_commit"), new: $(git -C "$tree" rev-parse --short HEAD)$(git -C "$tree" diff --quiet || echo ' with changes')"
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-), $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"

"$work/new/lane_digests" "$work/base/libkiv_build_shim.so" "$work/new/libkiv_build_shim.so" >"$work/digests.txt" || {
  grep -v ' same$' "$work/digests.txt"
  exit 1
}
tail -1 "$work/digests.txt"

bench=("$work/new/paired_bench" "$work/base/libkiv_build_shim.so" "$work/new/libkiv_build_shim.so")
taskset -c "$core" "${bench[@]}" --benchmark_filter='^(one_core|target)/' "$@" >"$work/one_core.txt"
"${bench[@]}" --benchmark_filter='^all_cores/' "$@" >"$work/all_cores.txt"
sed -n '/^Medians/,$p' "$work/one_core.txt"
sed -n '/^case/,$p' "$work/all_cores.txt"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
