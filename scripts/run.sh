#!/usr/bin/env bash
# The main job: builds everything, then seeds the generator and shows what it makes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
cmake -S examples/print_state -B build/example -DCMAKE_BUILD_TYPE=Release
cmake --build build/example -j "$jobs"
build/example/print_state 1000000
