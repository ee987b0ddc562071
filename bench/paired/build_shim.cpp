// One build of the library behind the plain functions of build_shim.h.
#include "build_shim.h"

#include <hwy/targets.h>

#include "cpu_cuda/testing.h"
#include "kiv_gpu_rng_lib.h"

namespace {

template <typename T>
void launch(int distribution, int nb, int nt, int np, void* out) {
  T* const to = static_cast<T*>(out);
  if (distribution == 0) kiv_gpu_mrg32k3a_uniform<T>(nb, nt, np, to);
  if (distribution == 1) kiv_gpu_mrg32k3a_exponential<T>(nb, nt, np, to);
  if (distribution == 2) kiv_gpu_mrg32k3a_normal<T>(nb, nt, np, to);
}

}  // namespace

extern "C" {

// The seeds are fixed, so two builds given the same offset start from the same state and their
// values can be compared bit for bit.
void kiv_build_seed(unsigned long long offset) {
  unsigned int seed1[3] = {12345, 12345, 12345};
  unsigned int seed2[3] = {12345, 12345, 12345};
  kiv_gpu_mrg32k3a_init(seed1, seed2, offset);
}

int kiv_build_launch(const kiv_build_fill* fill, void* out) {
  const long long per_block = fill->values / fill->blocks;
  // Multiplying back exposes a remainder the division dropped: 1000 values in 3 blocks give 333
  // each, and 333 * 3 = 999 is refused.
  if (fill->blocks <= 0 || fill->threads <= 0 || per_block * fill->blocks != fill->values ||
      per_block % fill->threads != 0) {
    return -1;
  }
  // For 2^24 values in 256 blocks, a block gets 65536: 1024 for each of 64 threads, or all 65536
  // in the staged layout.
  const int np = static_cast<int>(per_block / fill->threads);
  if (fill->doubles) {
    launch<double>(fill->distribution, fill->blocks, fill->threads, np, out);
  } else {
    launch<float>(fill->distribution, fill->blocks, fill->threads, np, out);
  }
  // A CUDA launch can return before the kernel ends; waiting here puts the whole fill inside the
  // caller's timing and turns a failed kernel into -1.
  return cudaDeviceSynchronize() == cudaSuccess ? 0 : -1;
}

void* kiv_build_alloc(long long bytes) {
  void* p = nullptr;
  if (cudaMalloc(&p, static_cast<std::size_t>(bytes)) != cudaSuccess) return nullptr;
  cudaMemset(p, 0, static_cast<std::size_t>(bytes));  // the pages faulted in once
  return p;
}

void kiv_build_free(void* p) { cudaFree(p); }

void kiv_build_memset(void* p, long long bytes) {
  cudaMemset(p, 1, static_cast<std::size_t>(bytes));
  cudaDeviceSynchronize();
}

void kiv_build_download(void* to, const void* from, long long bytes) {
  cudaMemcpy(to, from, static_cast<std::size_t>(bytes), cudaMemcpyDeviceToHost);
}

// The count outlasts the call, so callers set 0 again after their launches.
void kiv_build_workers(int workers) { cpu_cuda::testing::set_worker_count(workers); }

void kiv_build_targets(long long targets) { hwy::SetSupportedTargetsForTest(targets); }

}  // extern "C"
