#!/usr/bin/env bash
# Every test: the CPU build with its GoogleTest, Octave and fuzz tests, then
# the library and decoder tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), then a cross build for 64-bit ARM under
# qemu, then the real CUDA build wherever the toolkit is installed. Compiler
# output and test logs go to build/test-logs/; the console gets one line per
# suite and a summary.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh tests

jobs=$(nproc)
logs=build/test-logs
mkdir -p "$logs"
rm -f "$logs"/*.log
total_passed=0 total_failed=0 total_skipped=0

# step <log> <command...>: runs a build step into its log; on failure shows its end and stops.
step() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    echo "FAILED: $* (last lines of $log):"
    tail -n 40 "$log"
    exit 1
  fi
}

# suite <name> <build folder> [ctest options...]: runs the tests of a build folder and counts them.
suite() {
  local name=$1 folder=$2
  shift 2
  local log="$logs/$name.tests.log"
  ctest --test-dir "$folder" --output-on-failure -j "$jobs" "$@" >"$log" 2>&1 || true
  local total failed skipped
  total=$(sed -nE 's/.*tests failed out of ([0-9]+)$/\1/p' "$log" | tail -n 1)
  failed=$(sed -nE 's/.* ([0-9]+) tests failed out of [0-9]+$/\1/p' "$log" | tail -n 1)
  skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped' "$log" || true)
  if [ -z "$total" ]; then
    echo "$name: no test ran (see $log)"
    tail -n 20 "$log"
    total_failed=$((total_failed + 1))
    return
  fi
  local passed=$((total - failed - skipped))
  echo "$name: $passed passed, $failed failed, $skipped skipped (log: $log)"
  if [ "$failed" != 0 ]; then
    sed -n '/The following tests FAILED:/,$p' "$log"
    grep '^FAILED: ' "$log" || true  # the reasons that test scripts give
  fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
}

echo "== CPU build and tests"
step "$logs/cpu.build.log" cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=ON
step "$logs/cpu.build.log" cmake --build build -j "$jobs"
suite cpu build

echo "== Sanitizer build and tests"
export CC=clang CXX=clang++
step "$logs/sanitize.build.log" cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_SANITIZE=ON \
  -DKIV_BUILD_TESTS=ON
step "$logs/sanitize.build.log" cmake --build build/sanitize -j "$jobs"
unset CC CXX
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 suite sanitize build/sanitize -E '^consumer\.'

# The worker pool under ThreadSanitizer (clang): its claims and its join,
# the ordering that every grid and copy of the stand-in relies on.
echo "== ThreadSanitizer build and tests (worker pool)"
export CC=clang CXX=clang++
step "$logs/tsan.build.log" cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_BUILD_TESTS=ON \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
step "$logs/tsan.build.log" cmake --build build/tsan -j "$jobs" --target worker_pool_test
unset CC CXX
TSAN_OPTIONS=halt_on_error=1 suite tsan build/tsan -R '^WorkerPool\.'

# The cross build for 64-bit ARM (NEON lanes beside the scalar target), its
# GoogleTest suites run under qemu-aarch64, wherever the cross compiler is.
if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null; then
  echo "== 64-bit ARM cross build and tests (qemu-aarch64)"
  step "$logs/aarch64.build.log" cmake -S . -B build/aarch64 -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
  step "$logs/aarch64.build.log" cmake --build build/aarch64 -j "$jobs"
  suite aarch64 build/aarch64
else
  echo "== No aarch64 cross compiler and qemu-aarch64: the ARM build is not tried"
fi

# The real CUDA build of the same sources, wherever the toolkit is installed:
# it must compile and link; without a GPU its device tests report themselves
# skipped and the no-device behaviour is tested instead. ptxas's resource
# reports of every kernel go to the build log.
nvcc_path=$(command -v nvcc || true)
[ -n "$nvcc_path" ] || [ ! -x /usr/local/cuda/bin/nvcc ] || nvcc_path=/usr/local/cuda/bin/nvcc
if [ -n "$nvcc_path" ]; then
  echo "== CUDA build and tests ($nvcc_path)"
  step "$logs/cuda.build.log" cmake -S . -B build/cuda -DCMAKE_BUILD_TYPE=Release -DKIV_CUDA=ON -DKIV_BUILD_TESTS=ON \
    -DCMAKE_CUDA_COMPILER="$nvcc_path"
  step "$logs/cuda.build.log" cmake --build build/cuda -j "$jobs"
  suite cuda build/cuda
else
  echo "== No CUDA toolkit found: the CUDA build is not tried"
fi

echo "$total_passed passed, $total_failed failed, $total_skipped skipped (no GPU)"
[ "$total_failed" = 0 ]
