#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is
# missing. Sourced by run.sh and test.sh; needs root (apt-get) for a first run.
set -euo pipefail

kiv_packages=(
  cmake make g++ pkg-config
  libboost-context-dev      # fibers of the CPU stand-in
  libhwy-dev                # SIMD lanes with run-time dispatch, for the CPU kernels
  libgtest-dev libbenchmark-dev
  octave octave-dev         # the host of both fronts (liboctave-dev is only a transitional name)
  octave-parallel           # worker processes for the parallel-streams recipe
  munge slurm-wlm           # a one-node Slurm cluster for the job-array test
  gnuplot-nox fonts-dejavu-core  # the main job's pictures, drawn without a display
  clang                     # libFuzzer and the sanitizers (their runtime below, for this clang)
)

# The cross build for 64-bit ARM, tested under qemu: its compiler and the
# arm64 libraries, through Debian's multiarch.
kiv_arm_packages=(g++-aarch64-linux-gnu qemu-user libhwy-dev:arm64 libboost-context-dev:arm64 libgtest-dev:arm64
                  libbenchmark-dev:arm64)
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    dpkg --add-architecture arm64
    kiv_missing_lists=1
  fi
  kiv_packages+=("${kiv_arm_packages[@]}")
fi

kiv_missing=()
for package in "${kiv_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || kiv_missing+=("$package")
done
if ((${#kiv_missing[@]})) || [ -n "${kiv_missing_lists:-}" ]; then
  echo "Installing: ${kiv_missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  ((${#kiv_missing[@]} == 0)) || apt-get install -y -qq "${kiv_missing[@]}" >/dev/null
fi

# The sanitizer and libFuzzer runtimes are packaged per clang version
# (libclang-rt-14-dev on Debian 12, libclang-rt-19-dev on Debian 13): take
# the one of the clang installed.
kiv_clang_runtime=libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev
if ! dpkg-query -W -f='${Status}' "$kiv_clang_runtime" 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing: $kiv_clang_runtime"
  export DEBIAN_FRONTEND=noninteractive
  [ -n "${kiv_missing[*]}${kiv_missing_lists:-}" ] || apt-get update -qq
  apt-get install -y -qq "$kiv_clang_runtime" >/dev/null
fi
