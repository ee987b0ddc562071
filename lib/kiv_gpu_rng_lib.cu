// L'Ecuyer's combined multiple recursive generator MRG32k3a with base-8
// skip-ahead tables: the device kernels, the constant block they read, and
// their launches, which report failures to the caller.
#include <cstddef>

#include "kiv_gpu_rng_kernels.h"
#include "kiv_mrg32k3a.h"
#if !KIV_PLATFORM_CUDA
#include "cpu_cuda/lane_blocks.h"
#include "kiv_gpu_rng_lanes.h"
#endif

// The constant block, in device constant memory.
__constant__ unsigned int mrg32k3a_v1[3];
__constant__ unsigned int mrg32k3a_A1[mrg32k3a_table_words];
__constant__ unsigned int mrg32k3a_v2[3];
__constant__ unsigned int mrg32k3a_A2[mrg32k3a_table_words];

// ---------------------------------------------------------------------------
// The start state and the tables into the constant block.

cudaError_t kiv_gpu_mrg32k3a_upload(const unsigned int* v1, const unsigned int* v2, int* failed_upload) {
  const std::size_t state_bytes = 3 * sizeof(unsigned int);
  const std::size_t table_bytes = sizeof mrg32k3a_table1.words;
  // In this order, stopping at the first that fails.
  cudaError_t error = cudaMemcpyToSymbol(mrg32k3a_v1, v1, state_bytes, 0, cudaMemcpyHostToDevice);
  *failed_upload = 0;
  if (error == cudaSuccess) {
    error = cudaMemcpyToSymbol(mrg32k3a_v2, v2, state_bytes, 0, cudaMemcpyHostToDevice);
    *failed_upload = 1;
  }
  if (error == cudaSuccess) {
    error = cudaMemcpyToSymbol(mrg32k3a_A1, mrg32k3a_table1.words, table_bytes, 0, cudaMemcpyHostToDevice);
    *failed_upload = 2;
  }
  if (error == cudaSuccess) {
    error = cudaMemcpyToSymbol(mrg32k3a_A2, mrg32k3a_table2.words, table_bytes, 0, cudaMemcpyHostToDevice);
    *failed_upload = 3;
  }
  return error;
}

// ---------------------------------------------------------------------------
// Kernels.

// Direct layout: thread t of block b writes its k-th value to
// b*B*np + k*B + t (B = blockDim.x), so one iteration of a block stores to
// consecutive addresses.
template <distribution_types D, typename T>
__global__ void kiv_gpu_mrg32k3a_kernel(int np, T* d_P) {
  unsigned int v1[3];
  unsigned int v2[3];
  mrg32k3a_position(np, mrg32k3a_global_thread(blockDim.x, blockIdx.x, threadIdx.x), v1, v2);
  T spare = static_cast<T>(NAN);
  if (np <= 0) return;
  T* to = d_P + mrg32k3a_element<false>(static_cast<unsigned int>(np), blockDim.x, blockIdx.x, threadIdx.x, 0);
  for (int k = 0; k < np; ++k, to += blockDim.x) *to = mrg32k3a_draw<D, T>(v1, v2, spare);
}

// Staged layout, 64 threads per block: element p receives sequence position
// p for p < N. Each chunk of 16 iterations passes through the shared array P
// so that every store step of a group of 16 threads fills 16 consecutive
// elements; the row stride of 65 keeps the group's reads in 16 banks.
constexpr int mrg32k3a_staged_threads = 64;
constexpr int mrg32k3a_group_threads = 16;
constexpr int mrg32k3a_chunk = 16;
constexpr int mrg32k3a_stage_stride = mrg32k3a_staged_threads + 1;

template <distribution_types D, typename T>
__global__ void kiv_gpu_mrg32k3a_kernel2(int np, long long N, T* d_P) {
  __shared__ T P[mrg32k3a_chunk * mrg32k3a_stage_stride];
  const unsigned int t = threadIdx.x;
  const unsigned int g = t >> 4;
  const unsigned int l = t & 15u;
  const unsigned int unp = static_cast<unsigned int>(np);
  // Store step j of group g writes value 16 chunk + l of the block's thread 16 g + j.
  unsigned long long o = mrg32k3a_element<true>(unp, mrg32k3a_staged_threads, blockIdx.x, mrg32k3a_group_threads * g, l);

  unsigned int v1[3];
  unsigned int v2[3];
  mrg32k3a_position(np, mrg32k3a_global_thread(blockDim.x, blockIdx.x, t), v1, v2);
  T spare = static_cast<T>(NAN);
  if (np <= 0) return;

  // Iteration i goes to row i mod 16; each full chunk of 16 is written out
  // between two barriers. Iterations of an incomplete last chunk are drawn
  // and dropped.
  const int chunks = np / mrg32k3a_chunk;
  for (int chunk = 0; chunk < chunks; ++chunk) {
    for (int r = 0; r < mrg32k3a_chunk; ++r) {
      P[r * mrg32k3a_stage_stride + static_cast<int>(t)] = mrg32k3a_draw<D, T>(v1, v2, spare);
    }
    __syncthreads();
    for (unsigned int j = 0; j < mrg32k3a_chunk; ++j) {
      if (static_cast<long long>(o) < N) {
        d_P[o] = P[static_cast<int>(l) * mrg32k3a_stage_stride + static_cast<int>(16u * g + j)];
      }
      o += unp;
    }
    o = o - mrg32k3a_chunk * static_cast<unsigned long long>(unp) + mrg32k3a_chunk;
    __syncthreads();
  }
  for (int r = 0; r < np % mrg32k3a_chunk; ++r) {
    P[r * mrg32k3a_stage_stride + static_cast<int>(t)] = mrg32k3a_draw<D, T>(v1, v2, spare);
  }
}

// One thread's positioning alone: the constant-block state skipped by
// `skip` steps, written as v1 then v2. Kernels position threads by np * gid,
// which launches that fit in memory keep small; this reaches every skip.
__global__ void kiv_gpu_mrg32k3a_position_kernel(unsigned long long skip, unsigned int* state) {
  unsigned int v1[3];
  unsigned int v2[3];
  for (int i = 0; i < 3; ++i) {
    v1[i] = mrg32k3a_v1[i];
    v2[i] = mrg32k3a_v2[i];
  }
  mrg32k3a_skip_ahead(v1, v2, skip);
  for (int i = 0; i < 3; ++i) {
    state[i] = v1[i];
    state[3 + i] = v2[i];
  }
}

#define KIV_GPU_KERNEL_INSTANCES(D)                                                   \
  template __global__ void kiv_gpu_mrg32k3a_kernel<D, float>(int, float*);           \
  template __global__ void kiv_gpu_mrg32k3a_kernel<D, double>(int, double*);         \
  template __global__ void kiv_gpu_mrg32k3a_kernel2<D, float>(int, long long, float*);   \
  template __global__ void kiv_gpu_mrg32k3a_kernel2<D, double>(int, long long, double*);
KIV_GPU_KERNEL_INSTANCES(UNIFORM)
KIV_GPU_KERNEL_INSTANCES(EXPONENTIAL)
KIV_GPU_KERNEL_INSTANCES(NORMAL)
#undef KIV_GPU_KERNEL_INSTANCES

// ---------------------------------------------------------------------------
// Launches.

// nt == 1 asks for the staged layout with nb * np numbers; the kernel then
// runs 64 threads per block and np rounded up to a multiple of 16 per thread.
// On the CPU stand-in the same launches run the lane kernels, which give the
// same values, unless the stand-in is set to run threads one at a time.
template <distribution_types D, typename T>
cudaError_t kiv_gpu_mrg32k3a_run(int nb, int nt, int np, T* d_P) {
  const bool staged = nt == 1;
  // 32-bit signed arithmetic as on the device, with wrap-around made explicit.
  int staged_np = (static_cast<int>(static_cast<unsigned int>(np) - 1u) / 1024 + 1) * 16;
  long long N = static_cast<long long>(nb) * np;
  const int threads = staged ? mrg32k3a_staged_threads : nt;
  // Shapes the device refuses fail as launches; shapes it would take but
  // whose indices do not fit are refused here, before anything runs.
  if (nb > 0 && threads > 0) {
    const unsigned long long all_threads = static_cast<unsigned long long>(nb) * static_cast<unsigned int>(threads);
    const unsigned long long elements =
        np <= 0 ? 0 : static_cast<unsigned long long>(nb) * static_cast<unsigned int>(staged ? 1 : nt) * np;
    if (all_threads >= kiv_gpu_mrg32k3a_max_threads || elements >= kiv_gpu_mrg32k3a_max_elements) {
      cudaGetLastError();  // the refusal is this launch's error, not an earlier one
      return cudaErrorInvalidValue;
    }
  }
#if !KIV_PLATFORM_CUDA
  if (cpu_cuda::lane_blocks_enabled()) {
    kiv_lanes_launch<D, T>(nb, threads, staged ? staged_np : np, staged ? N : 0, staged, d_P);
    return cudaGetLastError();
  }
#endif
  if (staged) {
    void* args[] = {&staged_np, &N, &d_P};
    cudaLaunchKernel(kiv_gpu_mrg32k3a_kernel2<D, T>, dim3(nb), dim3(threads), args, 0, 0);
  } else {
    void* args[] = {&np, &d_P};
    cudaLaunchKernel(kiv_gpu_mrg32k3a_kernel<D, T>, dim3(nb), dim3(threads), args, 0, 0);
  }
  return cudaGetLastError();
}

#define KIV_GPU_RUN_INSTANCES(D)                                                  \
  template cudaError_t kiv_gpu_mrg32k3a_run<D, float>(int, int, int, float*); \
  template cudaError_t kiv_gpu_mrg32k3a_run<D, double>(int, int, int, double*);
KIV_GPU_RUN_INSTANCES(UNIFORM)
KIV_GPU_RUN_INSTANCES(EXPONENTIAL)
KIV_GPU_RUN_INSTANCES(NORMAL)
#undef KIV_GPU_RUN_INSTANCES
