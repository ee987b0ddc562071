// CPU stand-in for the device facilities that kernels use: qualifiers,
// index built-ins, block-shared storage, the block barrier and the math
// functions.
#pragma once

#include <math.h>  // the C names (log, logf, sincos, sincosf, sqrt, sqrtf) as device code spells them

#include "cpu_cuda/runtime.h"

#ifndef __global__
#define __global__
#endif
#ifndef __device__
#define __device__
#endif
#ifndef __host__
#define __host__
#endif
#ifndef __forceinline__
#define __forceinline__ inline __attribute__((always_inline))
#endif
#ifndef __constant__
#define __constant__
#endif
// A worker runs one block at a time and all threads of that block run on it,
// so per-worker storage is per-block storage.
#ifndef __shared__
#define __shared__ static thread_local
#endif

// Set by the launch for the block and thread that the worker runs now.
// __thread rather than thread_local: without dynamic initialisation the
// compiler reads them directly, with no wrapper call in a kernel's loop.
extern __thread uint3 threadIdx;
extern __thread uint3 blockIdx;
extern __thread dim3 blockDim;
extern __thread dim3 gridDim;

// Waits until every thread of the block that has not finished has reached it.
void __syncthreads();
