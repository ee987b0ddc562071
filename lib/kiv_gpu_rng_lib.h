// MRG32k3a random numbers on the GPU.
//
// kiv_gpu_mrg32k3a_init seeds the generator: it advances both 3-word seed
// vectors by `offset` steps (bits 0 to 62 of it) and uploads them with the
// skip-ahead tables to constant memory. A launch function then fills a
// device buffer with numbers from that one long sequence:
//   nt != 1  direct layout: nb blocks of nt threads, np numbers per thread;
//            thread t of block b writes its k-th number to b*nt*np + k*nt + t.
//   nt == 1  staged layout: nb blocks, np numbers per block, element p holds
//            sequence position p for p < nb*np.
// Uniform numbers lie in (0, 1], exponential ones are ln(uniform) <= 0,
// normal ones are standard normal (Box-Muller). A failing runtime call ends
// the process with exit status 255 after a report on standard error; code
// that must go on after a failure fills through the engine (kiv_engine.h),
// which these functions share their lock with.
//
// A launch holds fewer than kiv_gpu_mrg32k3a_max_elements numbers and fewer
// than kiv_gpu_mrg32k3a_max_threads threads (nb*nt; the staged layout runs
// 64 threads a block). A larger one is refused before it starts, and fails
// as a launch that the device refuses does.
#pragma once

#include "kiv_platform.h"

enum distribution_types { UNIFORM = 0, EXPONENTIAL = 1, NORMAL = 2 };

constexpr unsigned long long kiv_gpu_mrg32k3a_max_elements = 1ull << 40;  // 8 TiB of doubles
constexpr unsigned long long kiv_gpu_mrg32k3a_max_threads = 1ull << 32;

void kiv_gpu_mrg32k3a_init(unsigned int* seed1, unsigned int* seed2, unsigned long long offset);

template <typename T>
void kiv_gpu_mrg32k3a_uniform(int nb, int nt, int np, T* d_P);
template <typename T>
void kiv_gpu_mrg32k3a_exponential(int nb, int nt, int np, T* d_P);
template <typename T>
void kiv_gpu_mrg32k3a_normal(int nb, int nt, int np, T* d_P);

extern template void kiv_gpu_mrg32k3a_uniform<float>(int, int, int, float*);
extern template void kiv_gpu_mrg32k3a_uniform<double>(int, int, int, double*);
extern template void kiv_gpu_mrg32k3a_exponential<float>(int, int, int, float*);
extern template void kiv_gpu_mrg32k3a_exponential<double>(int, int, int, double*);
extern template void kiv_gpu_mrg32k3a_normal<float>(int, int, int, float*);
extern template void kiv_gpu_mrg32k3a_normal<double>(int, int, int, double*);

void kiv_gpu_mrg32k3a_uniformS(int nb, int nt, int np, float* d_P);
void kiv_gpu_mrg32k3a_uniformD(int nb, int nt, int np, double* d_P);
void kiv_gpu_mrg32k3a_exponentialS(int nb, int nt, int np, float* d_P);
void kiv_gpu_mrg32k3a_exponentialD(int nb, int nt, int np, double* d_P);
void kiv_gpu_mrg32k3a_normalS(int nb, int nt, int np, float* d_P);
void kiv_gpu_mrg32k3a_normalD(int nb, int nt, int np, double* d_P);
