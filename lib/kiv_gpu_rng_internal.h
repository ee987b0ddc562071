// Internals of the generator library that its tests reach: the constant
// block and the two kernel templates. Not part of the public interface.
#pragma once

#include "kiv_gpu_rng_lib.h"

constexpr int mrg32k3a_matrix_words = 9;
constexpr int mrg32k3a_table_matrices = 148;
constexpr int mrg32k3a_table_words = mrg32k3a_table_matrices * mrg32k3a_matrix_words;  // 1332

extern __constant__ unsigned int mrg32k3a_v1[3];
extern __constant__ unsigned int mrg32k3a_A1[mrg32k3a_table_words];
extern __constant__ unsigned int mrg32k3a_v2[3];
extern __constant__ unsigned int mrg32k3a_A2[mrg32k3a_table_words];

template <distribution_types D, typename T>
__global__ void kiv_gpu_mrg32k3a_kernel(int np, T* d_P);
template <distribution_types D, typename T>
__global__ void kiv_gpu_mrg32k3a_kernel2(int np, int N, T* d_P);
