#!/usr/bin/env bash
# The main job: installs what it needs that is missing (build tools, Octave,
# the libraries, gnuplot), builds everything, then calls the
# native Octave functions and a stream in GNU Octave, prints what came back
# and draws their histograms into build/kiv_histograms.png.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh main

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
octave-cli --norc --no-history examples/octave_demo.m build/octave build/kiv_histograms.png
