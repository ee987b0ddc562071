#!/bin/sh
# Several Octave processes making Kiv_uniform_double (128, 128, ...) calls
# side by side, as parallel workers do, against one process alone.
# Prints the calls per second of all processes together for: one process
# with the default pool; P processes with the default pool each; P processes
# with CPU_CUDA_WORKERS = cores / P each.
# Usage: octave_processes.sh <octave-cli> <folder of the functions> [P [calls]]
set -eu
octave=$1 folder=$2 processes=${3:-4} calls=${4:-4000}
cores=$(nproc)
loop="addpath ('$folder'); f = @() Kiv_uniform_double (128, 128, [1 2 3], [4 5 6], 0); f ();
      t = tic; for k = 1:$calls, f (); endfor; printf ('%.1f\n', $calls / toc (t));"

# run <count> [workers]: the summed calls per second of <count> processes started together.
run() {
  count=$1
  workers=${2:-}
  out=$(mktemp)
  for i in $(seq "$count"); do
    if [ -n "$workers" ]; then
      CPU_CUDA_WORKERS=$workers "$octave" --norc --no-history --eval "$loop" >>"$out" &
    else
      "$octave" --norc --no-history --eval "$loop" >>"$out" &
    fi
  done
  wait
  awk '{ s += $1 } END { printf "%.0f", s }' "$out"
  rm -f "$out"
}

share=$((cores / processes))
[ "$share" -ge 1 ] || share=1
one=$(run 1)
crowded=$(run "$processes")
sized=$(run "$processes" "$share")
echo "cores: $cores"
echo "1 process, $cores workers:             $one calls/s"
echo "$processes processes, $cores workers each:   $crowded calls/s ($(awk "BEGIN { printf \"%.2f\", $crowded / $one }") x one process)"
echo "$processes processes, $share workers each:    $sized calls/s ($(awk "BEGIN { printf \"%.2f\", $sized / $one }") x one process)"
