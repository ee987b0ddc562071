#!/bin/bash
# A real one-node Slurm cluster on this machine (munged, slurmctld, slurmd on
# loopback, everything in the build folder, CPU binding on, no cgroups) runs
# the job arrays of examples/cluster and checks what the tasks did against
# one Octave process: the stream job as the README submits it (the array with
# the installed package, into an output folder that does not exist yet, then
# the combining job that depends on it), the offsets job with the build's
# functions. Its daemons are stopped by their own process ids when it ends,
# passed or not. Needs root.
# Run as: slurm_test.sh <source folder> <work folder> <folder of the .oct functions> <octave-cli>
#         <cmake> <build folder> <package tarball that the build's octave_package target writes>
set -euo pipefail
source_dir=$(readlink -f "$1")
work=$(readlink -m "$2")
functions=$(readlink -f "$3")
octave=$4
cmake=$5
build=$6
tarball=$7
examples=$source_dir/examples/cluster
octave_run() { "$octave" --norc --no-history "$@"; }

rm -rf "$work"
mkdir -p "$work"/{munge,state,spool,logs,out,home}
# munged runs as its own user, who must reach its folder: where the build
# folder lies below one closed to others (/root, say), it takes one of its own.
munge_dir=$work/munge
if ! runuser -u munge -- test -x "$munge_dir"; then munge_dir=$(mktemp -d /tmp/kiv-munge.XXXXXX); fi
conf=$work/slurm.conf
export SLURM_CONF=$conf

stop() {
  scontrol shutdown >/dev/null 2>&1 || true
  for pid_file in "$work/slurmd.pid" "$work/slurmctld.pid" "$munge_dir/munged.pid"; do
    [ -f "$pid_file" ] || continue
    pid=$(cat "$pid_file" 2>/dev/null) || continue   # the daemon may remove it as it stops
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  [ "$munge_dir" = "$work/munge" ] || rm -rf "$munge_dir"
}
fail() {
  echo "FAILED: $*"
  for log in "$work"/logs/*.log "$work"/logs/*/*.log; do [ -f "$log" ] && { echo "== $log"; tail -n 20 "$log"; }; done
  exit 1
}
trap stop EXIT
# slurmd initialises its cgroup plugin even with cgroups unused.
grep -q " /sys/fs/cgroup " /proc/mounts || fail "slurmd needs a cgroup file system on /sys/fs/cgroup; there is none"

# Two free ports on loopback: ones that nothing answers on.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    [ "$port" != "${1:-}" ] || continue
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}
ctld_port=$(free_port)
slurmd_port=$(free_port "$ctld_port")

# munge, as its own user, with a key and a socket of this test.
chown munge: "$munge_dir"
chmod 755 "$munge_dir"   # munged wants its socket folder open to all, writable by it alone
dd if=/dev/urandom of="$munge_dir/munge.key" bs=1024 count=1 status=none
chown munge: "$munge_dir/munge.key"
chmod 400 "$munge_dir/munge.key"
runuser -u munge -- munged --key-file="$munge_dir/munge.key" --socket="$munge_dir/munge.socket" \
  --pid-file="$munge_dir/munged.pid" --log-file="$munge_dir/munged.log" --seed-file="$munge_dir/munged.seed" \
  || fail "munged did not start"

cpus=$(nproc)
cat > "$conf" <<CONF
ClusterName=kivtest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$munge_dir/munge.socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/logs/slurmctld.log
SlurmdLogFile=$work/logs/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
TaskPluginParam=Cores
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
SlurmdTimeout=30
NodeName=kivnode NodeAddr=127.0.0.1 NodeHostname=$(hostname) CPUs=$cpus State=UNKNOWN
PartitionName=kiv Nodes=kivnode Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -f "$conf" || fail "slurmctld did not start"
slurmd -f "$conf" -N kivnode -L "$work/logs/slurmd.log" || fail "slurmd did not start"
for _ in $(seq 100); do
  state=$(sinfo -h -n kivnode -o %T 2>/dev/null || true)
  [ "$state" = idle ] && break
  sleep 0.2
done
[ "$state" = idle ] || fail "the node did not come up (state: ${state:-none})"

tasks=4
per_task=$(( cpus / tasks > 0 ? cpus / tasks : 1 ))
points=196608   # a multiple of 8192, as the offsets job needs
submit() {  # submit <job script> <output folder> [sbatch options...]: waits for the job's end
  local script=$1 out=$2
  shift 2
  mkdir -p "$out"
  (cd "$examples" && KIV_POINTS=$points timeout 300 sbatch --wait --parsable --cpus-per-task="$per_task" \
    --output="$out/task-%a.log" "$@" "$script" "$functions" "$out" "$tasks" >/dev/null) || true
}

# The package, installed as a user installs it, in a home of the test's own
# that the jobs inherit.
export HOME=$work/home
"$cmake" --build "$build" --target octave_package >"$work/logs/package.log" 2>&1 || fail "the package was not built"
octave_run --eval "pkg install -local $tarball" >>"$work/logs/package.log" 2>&1 || fail "pkg install failed"

# The stream job as the README submits it, with task 2 made to fail: the
# array, then the combining job once it has ended, which names the index to
# resubmit; then task 2 alone and a new combining job after it.
stream_out=$work/out/stream   # made by the tasks
mkdir -p "$work/logs/stream"
sbatch_id() { local id; id=$(cd "$examples" && KIV_POINTS=$points sbatch --parsable "$@") || return 1; echo "${id%%;*}"; }
combine_after() {  # combine_after <job id> <output file>: waits for the combining job
  (cd "$examples" && timeout 300 sbatch --wait --dependency="afterany:$1" --output="$2" combine_job.sh "$stream_out" \
    >/dev/null) || true
}
array=$(KIV_FAIL_INDEX=2 sbatch_id --cpus-per-task="$per_task" --array=0-$((tasks - 1)) \
  --output="$work/logs/stream/task-%a.log" stream_job.sh installed "$stream_out") || fail "sbatch refused the array"
combine_after "$array" "$work/logs/stream/combined-1.txt"
[ -f "$stream_out/part-2.txt" ] && fail "task 2 was to fail"
refusal=$(cat "$work/logs/stream/combined-1.txt")
grep -q "parts missing for 1 of $tasks task indices: 2;" <<<"$refusal" ||
  fail "the combining job names no missing index: $refusal"
again=$(sbatch_id --cpus-per-task="$per_task" --array=2 --output="$work/logs/stream/task-%a.log" \
  stream_job.sh installed "$stream_out" "$tasks") || fail "sbatch refused the resubmission"
combine_after "$again" "$work/logs/stream/combined-2.txt"
job_estimate=$(grep '^pi = ' "$work/logs/stream/combined-2.txt") ||
  fail "combining the stream job failed: $(cat "$work/logs/stream/combined-2.txt")"
grep -q "$HOME/" "$stream_out/part-0.txt" || fail "the stream job's tasks did not use the installed package"
echo "stream job: $job_estimate"
cat "$work"/logs/stream/task-*.log

# The offsets job.
submit offsets_job.sh "$work/out/offsets" --array=0-$((tasks - 1))
offsets_estimate=$(octave_run "$examples/combine.m" "$work/out/offsets") || fail "combining the offsets job failed"
echo "offsets job: $offsets_estimate"

# The same in one Octave process: every task's values and both estimates.
octave_run "$source_dir/tests/cluster/one_process_check.m" "$examples" "$functions" "$work/out" "$tasks" \
  "$per_task" "$points" "$job_estimate" "$offsets_estimate" || fail "the job's tasks differ from one process"
echo "Slurm job arrays: $tasks tasks of $per_task CPUs gave the values and the estimates of one process"
