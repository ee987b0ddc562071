#!/usr/bin/env bash
# Loops the lane tests that write misaligned, streamed results (and the
# worker pool's own tests) under oversubscription: more workers than cores
# (CPU_CUDA_WORKERS), several copies at once, busy loops beside them, all
# confined to a few cores. Reports every run that fails, dies of a signal or
# hangs. Not part of the test command: it runs as long as it is asked to.
#
#   scripts/stress_lanes.sh [-a] [-b build] [-n runs] [-j copies] [-w workers]
#                           [-l busy loops] [-c cores] [-f gtest filter] [-t seconds]
#   -a    the aarch64 cross build (build/aarch64) under qemu-aarch64
#   -c    the cores everything runs on, as taskset takes them (default 0-3)
# Logs of the runs that do not pass go to <build>/stress-logs/<date-time>/.
set -euo pipefail
cd "$(dirname "$0")/.."

arm=0 build= runs=20 copies=3 workers=16 loops=2 cores=0-3 timeout=900
filter='Lanes.StreamedResultsEqualCachedOnes:Lanes.SameBitsAsRecordedOnX86:WorkerPool.*'
while getopts ab:n:j:w:l:c:f:t: option; do
  case $option in
    a) arm=1 ;;
    b) build=$OPTARG ;;
    n) runs=$OPTARG ;;
    j) copies=$OPTARG ;;
    w) workers=$OPTARG ;;
    l) loops=$OPTARG ;;
    c) cores=$OPTARG ;;
    f) filter=$OPTARG ;;
    t) timeout=$OPTARG ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
  esac
done
[ -n "$build" ] || { [ "$arm" = 1 ] && build=build/aarch64 || build=build; }
emulator=()
[ "$arm" = 1 ] && emulator=(cmake/qemu-aarch64-run)
[ -x "$build/tests/lanes_test" ] || { echo "no $build/tests/lanes_test: build it first"; exit 2; }
programs=(lanes_test)
[ -x "$build/tests/worker_pool_test" ] && programs+=(worker_pool_test)
logs=$build/stress-logs/$(date +%Y%m%d-%H%M%S)
mkdir -p "$logs"

# Busy loops beside the tests, on the same cores.
busy=()
for ((i = 0; i < loops; ++i)); do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  busy+=($!)
done
trap 'kill "${busy[@]}" 2>/dev/null || true' EXIT

# One run: both programs; prints pass, fail, signal <n> or hang, and keeps the log of any other than pass.
one_run() {
  local run=$1 log=$logs/run-$1.log verdict=pass
  : >"$log"
  for program in "${programs[@]}"; do
    local status=0
    CPU_CUDA_WORKERS=$workers timeout "$timeout" taskset -c "$cores" "${emulator[@]}" "$build/tests/$program" \
      --gtest_filter="$filter" >>"$log" 2>&1 || status=$?
    if [ "$status" = 124 ]; then
      verdict=hang
    elif grep -q 'uncaught target signal' "$log" || [ "$status" -gt 128 ]; then
      verdict="signal $(sed -nE 's/.*uncaught target signal ([0-9]+).*/\1/p' "$log" | head -n 1)"
      [ "$verdict" != "signal " ] || verdict="signal $((status - 128))"
    elif [ "$status" != 0 ] && [ "$verdict" = pass ]; then
      verdict=fail
    fi
  done
  [ "$verdict" = pass ] && rm -f "$log"
  echo "$run $verdict"
}

echo "stress: $runs runs, $copies at once, CPU_CUDA_WORKERS=$workers, $loops busy loops, cores $cores" \
  "($(nproc) on the machine), $( [ "$arm" = 1 ] && echo "aarch64 under qemu" || uname -m ), $build:" \
  "${programs[*]}"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s)
results=$(mktemp)
for ((run = 1; run <= runs; run += copies)); do
  batch=()
  for ((k = run; k < run + copies && k <= runs; ++k)); do
    one_run "$k" >>"$results" &
    batch+=($!)
  done
  wait "${batch[@]}"
done
sort -n "$results" | awk '$2 != "pass" { print "run " $0 }'
passed=$(grep -c ' pass$' "$results" || true)
echo "$(wc -l <"$results") runs in $(( $(date +%s) - start )) s: $passed passed," \
  "$(grep -c ' fail$' "$results" || true) failed, $(grep -c ' signal' "$results" || true) signals," \
  "$(grep -c ' hang$' "$results" || true) hangs; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$passed" = "$(wc -l <"$results")" ]
