#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is
# missing. Sourced by run.sh and test.sh; needs root (apt-get) for a first run.
set -euo pipefail

kiv_packages=(
  cmake make g++ pkg-config
  libboost-context-dev      # fibers of the CPU stand-in
  libhwy-dev                # SIMD lanes with run-time dispatch, for the CPU kernels
  libgtest-dev libbenchmark-dev
  octave liboctave-dev      # the host of both fronts
  octave-parallel           # worker processes for the parallel-streams recipe
  munge slurm-wlm           # a one-node Slurm cluster for the job-array test
  gnuplot-nox fonts-dejavu-core  # the main job's pictures, drawn without a display
  clang libclang-rt-14-dev  # libFuzzer and the sanitizer runtimes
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
