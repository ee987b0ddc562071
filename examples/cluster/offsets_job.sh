#!/bin/bash
# The same job with the five-argument functions: task i draws one call of
# s = m*n values at offset i*s (the README's recipe), so again no two tasks
# share a value.
#   cd examples/cluster && sbatch --array=0-7 --cpus-per-task=4 offsets_job.sh <functions> <output folder> [array size]
# then, once the array has ended: sbatch --dependency=afterany:<array job id> combine_job.sh <output folder>
# <functions>: "installed" for the package installed with pkg install, or the
# folder of the functions (a build's octave/ folder).
#SBATCH --job-name=kiv_offsets
#SBATCH --array=0-3
#SBATCH --cpus-per-task=4
set -euo pipefail
here=${SLURM_SUBMIT_DIR:-$(dirname "$0")}   # submit from this folder: sbatch runs a copy of the script
seed1="1 2 3"
seed2="4 5 6"
points=${KIV_POINTS:-1048576}   # a multiple of 8192: 2*points values are m*n with m = 16384
exec octave-cli --norc --no-history "$here/task.m" offsets "$1" "$2" "$seed1" "$seed2" "$points" "${3:-$SLURM_ARRAY_TASK_COUNT}"
