#!/bin/bash
# The combining step as a job that runs once a job array has ended, passed or
# failed (afterany), so that it names what to resubmit:
#   cd examples/cluster
#   array=$(sbatch --parsable --array=0-7 --cpus-per-task=4 stream_job.sh installed /shared/out)
#   sbatch --dependency=afterany:$array --output=/shared/out/combined.txt combine_job.sh /shared/out
# After a resubmission, again with a dependency on the resubmitted job.
#SBATCH --job-name=kiv_combine
#SBATCH --cpus-per-task=1
set -euo pipefail
here=${SLURM_SUBMIT_DIR:-$(dirname "$0")}   # submit from this folder: sbatch runs a copy of the script
exec octave-cli --norc --no-history "$here/combine.m" "$1"
