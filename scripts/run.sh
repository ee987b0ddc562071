#!/usr/bin/env bash
# The main job: builds everything, then calls both MEX functions in GNU
# Octave and shows what came back.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
octave-cli --norc --no-history examples/octave_demo.m build/octave build/kiv_histograms.png
