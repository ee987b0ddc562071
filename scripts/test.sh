#!/usr/bin/env bash
# Every test: the CPU build with its GoogleTest, Octave and fuzz tests, then
# the library and decoder tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

jobs=$(nproc)
echo "== CPU build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Sanitizer build and tests"
CC=clang CXX=clang++ cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -E '^consumer\.'

# The real CUDA build of the same sources, wherever the toolkit is installed:
# it must compile and link; without a GPU its device tests report themselves
# skipped and the no-device behaviour is tested instead.
nvcc_path=$(command -v nvcc || true)
[ -n "$nvcc_path" ] || [ ! -x /usr/local/cuda/bin/nvcc ] || nvcc_path=/usr/local/cuda/bin/nvcc
if [ -n "$nvcc_path" ]; then
  echo "== CUDA build and tests ($nvcc_path)"
  cmake -S . -B build/cuda -DCMAKE_BUILD_TYPE=Release -DKIV_CUDA=ON -DCMAKE_CUDA_COMPILER="$nvcc_path"
  cmake --build build/cuda -j "$jobs"
  ctest --test-dir build/cuda --output-on-failure -j "$jobs"
else
  echo "== No CUDA toolkit found: the CUDA build is not tried"
fi
