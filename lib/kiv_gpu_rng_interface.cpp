// kiv_gpu_mrg32k3a_init and the twelve launch functions, for C and CUDA
// callers written against them: each call takes the engine's lock for
// itself, and a failure is reported on standard error and ends the process.
#include <stdio.h>
#include <stdlib.h>

#include <mutex>

#include "kiv_engine_core.h"
#include "kiv_gpu_rng_kernels.h"
#include "kiv_mrg32k3a_tables.h"

namespace {

// Both kinds of entry point end in the shared kernel calls: init advances a host copy of the seeds
// and uploads it with the skip-ahead tables, and the launch functions pass through one template
// that runs the kernel on that uploaded state. Init and a launch lock separately, so another
// thread's init can come between them and change the state the launch starts from.
const char source_unit[] = "kiv_gpu_rng_lib";
constexpr int first_upload_line = 407;
// Keeps bits 0 to 62: an offset of 2^63 + 5 advances the state by 5.
constexpr unsigned long long below_bit_63 = (1ull << 63) - 1;

void report_call(cudaError_t error, int line) {
  fprintf(stderr, "kiv_gpu_utilSafeCall Runtime API error in file <%s>, line %i : %s.\n", source_unit, line,
          cudaGetErrorString(error));
  exit(-1);
}

void report_launch(const char* message, int line, cudaError_t error) {
  fprintf(stderr, "kiv_gpu_utilCheckMsg CUDA error: %s in file <%s>, line %i : %s.\n", message, source_unit, line,
          cudaGetErrorString(error));
  exit(-1);
}

template <distribution_types D, typename T>
void launch(int nb, int nt, int np, T* d_P, const char* message, int line) {
  cudaError_t error;
  {
    // The inner scope ends the lock before any report, because exit() does not unwind the stack
    // and would run the static destructors with the mutex still held.
    std::lock_guard<std::mutex> lock(kiv_engine_lock());
    error = kiv_gpu_mrg32k3a_run<D, T>(nb, nt, np, d_P);
  }
  if (error != cudaSuccess) report_launch(message, line, error);
}

}  // namespace

// Bit 63 of the offset is left alone: matrix 147 serves the kernels' own
// positioning.
void kiv_gpu_mrg32k3a_init(unsigned int* seed1, unsigned int* seed2, unsigned long long offset) {
  // The advance works in place, so it gets copies and the caller's seed arrays keep their values.
  unsigned int v1[3] = {seed1[0], seed1[1], seed1[2]};
  unsigned int v2[3] = {seed2[0], seed2[1], seed2[2]};
  mrg32k3a_host_advance(v1, v2, offset & below_bit_63);
  int failed_upload = 0;
  cudaError_t error;
  {
    std::lock_guard<std::mutex> lock(kiv_engine_lock());
    error = kiv_gpu_mrg32k3a_upload(v1, v2, &failed_upload);
  }
  if (error != cudaSuccess) report_call(error, first_upload_line + failed_upload);
}

template <typename T>
void kiv_gpu_mrg32k3a_uniform(int nb, int nt, int np, T* d_P) {
  launch<UNIFORM, T>(nb, nt, np, d_P, "kiv_gpu_mrg32k3a_uniform execution failed\n", 430);
}

template <typename T>
void kiv_gpu_mrg32k3a_exponential(int nb, int nt, int np, T* d_P) {
  launch<EXPONENTIAL, T>(nb, nt, np, d_P, "kiv_gpu_mrg32k3a_exponential execution failed\n", 445);
}

template <typename T>
void kiv_gpu_mrg32k3a_normal(int nb, int nt, int np, T* d_P) {
  launch<NORMAL, T>(nb, nt, np, d_P, "kiv_gpu_mrg32k3a_normal execution failed\n", 461);
}

// The template bodies are visible only in this source file, so callers can link just the types
// instantiated here, float and double.
template void kiv_gpu_mrg32k3a_uniform<float>(int, int, int, float*);
template void kiv_gpu_mrg32k3a_uniform<double>(int, int, int, double*);
template void kiv_gpu_mrg32k3a_exponential<float>(int, int, int, float*);
template void kiv_gpu_mrg32k3a_exponential<double>(int, int, int, double*);
template void kiv_gpu_mrg32k3a_normal<float>(int, int, int, float*);
template void kiv_gpu_mrg32k3a_normal<double>(int, int, int, double*);

// Plain names for callers that cannot use templates: S takes float, D takes double.
void kiv_gpu_mrg32k3a_uniformS(int nb, int nt, int np, float* d_P) { kiv_gpu_mrg32k3a_uniform<float>(nb, nt, np, d_P); }
void kiv_gpu_mrg32k3a_uniformD(int nb, int nt, int np, double* d_P) { kiv_gpu_mrg32k3a_uniform<double>(nb, nt, np, d_P); }
void kiv_gpu_mrg32k3a_exponentialS(int nb, int nt, int np, float* d_P) {
  kiv_gpu_mrg32k3a_exponential<float>(nb, nt, np, d_P);
}
void kiv_gpu_mrg32k3a_exponentialD(int nb, int nt, int np, double* d_P) {
  kiv_gpu_mrg32k3a_exponential<double>(nb, nt, np, d_P);
}
void kiv_gpu_mrg32k3a_normalS(int nb, int nt, int np, float* d_P) { kiv_gpu_mrg32k3a_normal<float>(nb, nt, np, d_P); }
void kiv_gpu_mrg32k3a_normalD(int nb, int nt, int np, double* d_P) { kiv_gpu_mrg32k3a_normal<double>(nb, nt, np, d_P); }
