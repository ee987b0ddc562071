#!/bin/bash
# A job array of Kiv_stream tasks: task i draws from substream i + 1, so the
# tasks never share a value and the result does not depend on where they run.
#   cd examples/cluster && sbatch --array=0-7 --cpus-per-task=4 stream_job.sh <functions> <output folder> [array size]
# then, once the array has ended: sbatch --dependency=afterany:<array job id> combine_job.sh <output folder>
# <functions>: "installed" for the package installed with pkg install, or the
# folder of the functions (a build's octave/ folder).
# Each task's worker pool takes the CPUs that Slurm binds it to: size them
# with --cpus-per-task. Resubmit failed indices alone, with the whole
# array's size (sbatch --array=2,5 stream_job.sh <functions> <output> 8):
# their values are the same as they would have been the first time.
#SBATCH --job-name=kiv_stream
#SBATCH --array=0-3
#SBATCH --cpus-per-task=4
set -euo pipefail
here=${SLURM_SUBMIT_DIR:-$(dirname "$0")}   # submit from this folder: sbatch runs a copy of the script
seed1="1 2 3"
seed2="4 5 6"
points=${KIV_POINTS:-1000000}
exec octave-cli --norc --no-history "$here/task.m" stream "$1" "$2" "$seed1" "$seed2" "$points" "${3:-$SLURM_ARRAY_TASK_COUNT}"
