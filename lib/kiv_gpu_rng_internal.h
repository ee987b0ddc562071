// Internals of the generator library that its tests reach: the table
// layout, the two kernel templates and the positioning kernel. Not part of
// the public interface.
#pragma once

#include "kiv_gpu_rng_lib.h"
#include "kiv_mrg32k3a_tables.h"

template <distribution_types D, typename T>
__global__ void kiv_gpu_mrg32k3a_kernel(int np, T* d_P);
template <distribution_types D, typename T>
__global__ void kiv_gpu_mrg32k3a_kernel2(int np, long long N, T* d_P);
__global__ void kiv_gpu_mrg32k3a_position_kernel(unsigned long long skip, unsigned int* state);
