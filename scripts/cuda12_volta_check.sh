#!/usr/bin/env bash
# Compiles the library's device code for Volta (sm_70) with the CUDA 12
# toolkit's PTX assembler, which CUDA 13 no longer has, and the engine's
# host code against CUDA 12's runtime headers. The toolkit comes from PyPI
# (nvidia-cuda-nvcc-cu12 and its runtime and C++ library wheels); as those
# wheels carry ptxas but not the nvcc driver, clang compiles the CUDA source
# to PTX. Needs network access, python3 with pip, and clang.
# Run as: bash scripts/cuda12_volta_check.sh [scratch folder]
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/cuda12}
version=12.4
mkdir -p "$work"
work=$(cd "$work" && pwd)

python3 -m pip install --quiet --target "$work/wheels" "nvidia-cuda-nvcc-cu12==$version.*" \
  "nvidia-cuda-runtime-cu12==$version.*" "nvidia-cuda-cccl-cu12==$version.*"

# The layout of a toolkit, which clang looks for.
root=$work/toolkit
wheels=$work/wheels/nvidia
rm -rf "$root"
mkdir -p "$root/bin" "$root/nvvm" "$root/include" "$root/lib64"
cp -r "$wheels"/cuda_runtime/include/. "$wheels"/cuda_nvcc/include/. "$wheels"/cuda_cccl/include/. "$root/include/"
cp -r "$wheels/cuda_nvcc/nvvm/libdevice" "$root/nvvm/"
cp "$wheels/cuda_nvcc/bin/ptxas" "$root/bin/"
cp -r "$wheels"/cuda_runtime/lib/. "$root/lib64/"
echo "CUDA Version $version.0" >"$root/version.txt"

# clang's own CUDA headers still know the texture references that CUDA 12
# removed: their header is left out, the library uses no textures.
clang++ -x cuda --cuda-path="$root" --cuda-gpu-arch=sm_70 --cuda-device-only -S -std=c++17 -O3 \
  -ffp-contract=off -DKIV_PLATFORM_CUDA=1 -D__CLANG_CUDA_TEXTURE_INTRINSICS_H__ -Wno-unknown-cuda-version -Ilib \
  lib/kiv_gpu_rng_lib.cu -o "$work/kiv_gpu_rng_lib.sm_70.ptx"
"$root/bin/ptxas" --version | tail -n 1
"$root/bin/ptxas" -arch=sm_70 -v "$work/kiv_gpu_rng_lib.sm_70.ptx" -o "$work/kiv_gpu_rng_lib.sm_70.cubin" 2>&1 |
  sed -nE "s/.*Compiling entry function '([^']+)'.*/\1/p; s/.*(Used [0-9]+ registers.*)/  \1/p"

for source in lib/kiv_engine.cpp lib/kiv_engine_host_copy.cpp lib/kiv_gpu_rng_interface.cpp front/kiv_front_generate.cpp; do
  g++ -std=c++17 -fsyntax-only -Wall -Wextra -Wno-attributes -DKIV_PLATFORM_CUDA=1 -I"$root/include" -Ilib -Ifront \
    -Ithreads "$source"
done
echo "CUDA $version: the library compiles for sm_70, and the engine's host code against its runtime headers"
