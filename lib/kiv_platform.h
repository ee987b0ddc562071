// The one place that decides the platform: the real CUDA runtime when the
// code is built for a GPU, the project's CPU stand-in otherwise. Library and
// entry points include this header and are written once, in CUDA C++.
#pragma once

#ifndef KIV_PLATFORM_CUDA
#if defined(__CUDACC__)
#define KIV_PLATFORM_CUDA 1
#else
#define KIV_PLATFORM_CUDA 0
#endif
#endif

#if KIV_PLATFORM_CUDA
#include <cuda_runtime.h>
#else
#include "cpu_cuda/device.h"
#include "cpu_cuda/runtime.h"
#endif
