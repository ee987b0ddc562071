#!/usr/bin/env bash
# Installs the Debian packages that a job needs, when any is missing, and
# says which before it does. Sourced with the job's name: `main` (run.sh:
# build, Octave, the picture) or `tests` (test.sh: all of main's and what the
# tests need on top). Needs root (apt-get) for a first run.
set -euo pipefail

kiv_job=${1:?usage: source scripts/setup.sh main|tests}

kiv_packages=(
  cmake make g++
  libboost-context-dev      # fibers of the CPU stand-in
  libhwy-dev                # SIMD lanes with run-time dispatch, for the CPU kernels
  octave octave-dev         # the host of both fronts (liboctave-dev is only a transitional name)
  gnuplot-nox fonts-dejavu-core  # the main job's pictures, drawn without a display
)
if [ "$kiv_job" = tests ]; then
  kiv_packages+=(
    libgtest-dev libbenchmark-dev
    octave-parallel           # worker processes for the parallel recipes
    munge slurm-wlm           # a one-node Slurm cluster for the job-array test
    clang                     # libFuzzer and the sanitizers (their runtime below, for this clang)
    pkg-config                # the README's C program built through the installed pkg-config module
  )
  # The cross build for 64-bit ARM, tested under qemu: its compiler and the
  # arm64 libraries, through Debian's multiarch.
  if [ "$(dpkg --print-architecture)" = amd64 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
      echo "Adding the arm64 architecture for the tests' cross build (dpkg --add-architecture arm64)"
      dpkg --add-architecture arm64   # its packages below are then missing: the lists are read before they install
    fi
    kiv_packages+=(g++-aarch64-linux-gnu qemu-user libhwy-dev:arm64 libboost-context-dev:arm64 libgtest-dev:arm64
                   libbenchmark-dev:arm64)
  fi
elif [ "$kiv_job" != main ]; then
  echo "setup.sh: unknown job '$kiv_job' (main or tests)" >&2
  exit 2
fi

kiv_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# kiv_install <package...>: installs them, the package lists read first once.
kiv_install() {
  echo "Installing for the $kiv_job job: $*"
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "${kiv_lists_read:-}" ]; then
    apt-get update -qq
    kiv_lists_read=1
  fi
  apt-get install -y -qq "$@" >/dev/null
}

kiv_missing=()
for package in "${kiv_packages[@]}"; do
  kiv_installed "$package" || kiv_missing+=("$package")
done
((${#kiv_missing[@]} == 0)) || kiv_install "${kiv_missing[@]}"

# The sanitizer and libFuzzer runtimes are packaged per clang version
# (libclang-rt-14-dev on Debian 12, libclang-rt-19-dev on Debian 13): take
# the one of the clang installed.
if [ "$kiv_job" = tests ]; then
  kiv_clang_runtime=libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev
  kiv_installed "$kiv_clang_runtime" || kiv_install "$kiv_clang_runtime"
fi
