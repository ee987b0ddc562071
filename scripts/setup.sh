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

kiv_missing=()
for package in "${kiv_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || kiv_missing+=("$package")
done
if ((${#kiv_missing[@]})); then
  echo "Installing: ${kiv_missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${kiv_missing[@]}" >/dev/null
fi
