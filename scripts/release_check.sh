#!/usr/bin/env bash
# release_check.sh RELEASE [LOGDIR]: tries the project on a fresh Debian
# RELEASE (bookworm, trixie, sid, ...) as a new user would. In a new minbase
# chroot that has only git and a clone of this checkout's HEAD, it runs the
# README's install section as written, checks the installed package's first
# value, a stream draw and every example of the README and the help texts,
# then the README's two commands (the main job and every test). Prints one
# line per step; each step's output goes to LOGDIR/<step>.log (default:
# build/release-check/RELEASE). Needs root.
# The base system is cached as a tarball in ${TMPDIR:-/tmp}; the chroot is
# removed afterwards. Exit status: 0 when every step passed.
set -uo pipefail

release=${1:?usage: release_check.sh RELEASE [LOGDIR]}
repo=$(cd "$(dirname "$0")/.." && git rev-parse --show-toplevel) || exit 2
logs=${2:-$repo/build/release-check/$release}
mkdir -p "$logs" && logs=$(cd "$logs" && pwd)
rm -f "$logs"/*.log

if [ "$(id -u)" != 0 ]; then
  echo "release_check.sh: needs root (debootstrap, chroot, apt-get)" >&2
  exit 2
fi

base=${TMPDIR:-/tmp}/kiv-release-check-$release.tar
root=$(mktemp -d "${TMPDIR:-/tmp}/kiv-release-check.XXXXXX")
cleanup() {
  for m in dev/pts dev proc sys; do umount -l -R "$root/$m" 2>/dev/null; done
  rm -rf --one-file-system "$root"  # never into a mount that outlived its umount
}
trap cleanup EXIT

failed=0
# step <name> <command...>: runs a step into its log and prints its line.
step() {
  local name=$1 start=$SECONDS status
  shift
  "$@" >"$logs/$name.log" 2>&1
  status=$?
  local summary
  summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$logs/$name.log" | tail -n 1)
  if [ "$status" = 0 ]; then
    printf '%-16s ok (%d s)%s\n' "$name" $((SECONDS - start)) "${summary:+: $summary}"
  else
    printf '%-16s FAILED (%d s, exit %d)%s; last lines of %s:\n' "$name" $((SECONDS - start)) "$status" \
      "${summary:+: $summary}" "$logs/$name.log"
    tail -n 15 "$logs/$name.log" | sed 's/^/    /'
    failed=1
  fi
  return "$status"
}

mirror() {
  local uri
  uri=$(grep -h -m1 '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}')
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
  echo "${uri:-http://deb.debian.org/debian}"
}

base_system() {
  if [ ! -f "$base" ]; then
    command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq debootstrap; } || return 1
    debootstrap --variant=minbase "$release" "$root" "$(mirror)" || return 1
    tar -C "$root" -cf "$base.part" . && mv "$base.part" "$base" || return 1
    rm -rf --one-file-system "${root:?}"/*
  fi
  tar -C "$root" -xf "$base" || return 1
  chmod 755 "$root"  # as a real root: services installed as other users must reach /bin/sh
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # /sys with what is mounted below it: slurmd, in the Slurm test, needs the cgroup file system.
  for m in proc dev dev/pts; do mount --bind "/$m" "$root/$m" || return 1; done
  mount --rbind /sys "$root/sys" || return 1
  # A mirror that serves an old snapshot of a rolling release (sid) has an
  # expired Release file: take it as it is, and say so.
  if ! as_root 'apt-get update -qq'; then
    echo "apt-get update failed: trying again without checking the Release files' dates"
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99kiv-snapshot"
    as_root 'apt-get update -qq' || return 1
  fi
  as_root 'apt-get install -y -qq git ca-certificates' || return 1
  git clone -q "$repo" "$root/root/project"
}

as_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "$1"
}

# in_chroot <command line>: runs it as root in the clone's root folder.
in_chroot() { as_root "cd /root/project && $1"; }

# The README's install section: the first sh block after its heading, as written.
install_section() {
  local commands
  commands=$(awk '/^## Installing it in GNU Octave/ {found = 1} found && /^```sh/ {block = 1; next}
                  block && /^```/ {exit} block {print}' "$root/root/project/README.md")
  [ -n "$commands" ] || { echo "no install section found in README.md"; return 1; }
  printf '%s\n' "$commands"
  in_chroot "set -ex; $commands"
}

# The installed package: the README's first value, a stream's draws, and
# every example of the README and the help texts.
package_values() {
  in_chroot "octave-cli --norc --no-history --eval '
    pkg load kiv_gpu_rng
    y = Kiv_uniform_double (16384, 1, [12345 12345 12345], [12345 12345 12345], 0);
    printf (\"first value %.17g\\n\", y(1));
    assert (y(1), 0.12701112207614923);
    s = Kiv_stream ([1 2 3], [4 5 6]);
    a = rand (s, 1000, 1000); b = randn (s, 500, 3, \"single\"); c = randi (s, [-5 5], 1, 10, \"int32\");
    assert (size (a), [1000 1000]); assert (class (b), \"single\"); assert (all (c >= -5 & c <= 5));
    printf (\"octave %s, stream position %d\\n\", version (), s.Position);
    pkg unload kiv_gpu_rng'" &&
    in_chroot 'octave-cli --norc --no-history tests/octave/documented_examples_test.m README.md installed'
}

# The whole run is one function, and the line that calls it also ends the
# script: bash reads all of it before it starts, so the script can be edited
# while a check runs.
main() {
  echo "== $release: $(git -C "$repo" log -1 --format='%h %s' | cut -c1-60)"
  step base-system base_system || return 1
  step versions in_chroot 'grep PRETTY_NAME /etc/os-release'
  sed 's/^/    /' "$logs/versions.log"
  step install-section install_section || return 1
  step package-values package_values
  step versions-built in_chroot 'octave-cli --version | head -n 1; g++ --version | head -n 1; cmake --version | head -n 1;
    dpkg-query -W -f="libhwy-dev \${Version}\n" libhwy-dev'
  sed 's/^/    /' "$logs/versions-built.log"
  step main-job in_chroot 'bash scripts/run.sh'
  step tests in_chroot 'bash scripts/test.sh'
  cp -r "$root/root/project/build/test-logs" "$logs/" 2>/dev/null
  in_chroot 'grep -rhE "warning:|CMake Warning" build/test-logs/*.build.log | sort | uniq -c | sort -rn' >"$logs/warnings.log" 2>&1
  echo "compiler warnings: $(grep -c . "$logs/warnings.log") distinct (see $logs/warnings.log)"
  return "$failed"
}

main; exit $?
