// L'Ecuyer's combined multiple recursive generator MRG32k3a with base-8
// skip-ahead tables: host seeding, device kernels and their launch functions.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>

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
// Failure checks: one report on standard error, then the process ends.

static const char kiv_gpu_source_unit[] = "kiv_gpu_rng_lib";

static void kiv_gpu_utilSafeCall(cudaError_t error, int line) {
  if (error != cudaSuccess) {
    fprintf(stderr, "kiv_gpu_utilSafeCall Runtime API error in file <%s>, line %i : %s.\n", kiv_gpu_source_unit, line,
            cudaGetErrorString(error));
    exit(-1);
  }
}

static void kiv_gpu_utilReportMsg(const char* message, int line, cudaError_t error) {
  fprintf(stderr, "kiv_gpu_utilCheckMsg CUDA error: %s in file <%s>, line %i : %s.\n", message, kiv_gpu_source_unit,
          line, cudaGetErrorString(error));
  exit(-1);
}

static void kiv_gpu_utilCheckMsg(const char* message, int line) {
  const cudaError_t error = cudaGetLastError();
  if (error != cudaSuccess) kiv_gpu_utilReportMsg(message, line, error);
}

// ---------------------------------------------------------------------------
// Host seeding.

struct mrg32k3a_table {
  unsigned int words[mrg32k3a_table_words];
};

// The tables depend on the generator's constants only, so they are built
// once, by the compiler: position g holds A^(d 8^g) for d = 1..7, each
// position's first matrix times the previous one. The product at b + 63 is
// digit value 1 of the next position (matrix 147 at g = 20).
constexpr mrg32k3a_table mrg32k3a_build_table(const unsigned int (&step)[mrg32k3a_matrix_words], unsigned int m) {
  mrg32k3a_table table{};
  for (int w = 0; w < mrg32k3a_matrix_words; ++w) table.words[w] = step[w];
  for (int g = 0; g < mrg32k3a_seed_positions; ++g) {
    const int b = mrg32k3a_position_words * g;
    for (int k = 1; k <= mrg32k3a_digit_values; ++k) {
      const int w = b + mrg32k3a_matrix_words * k;
      mrg32k3a_host_matrix_product(table.words + b, table.words + w - mrg32k3a_matrix_words, table.words + w, m);
    }
  }
  return table;
}

constexpr mrg32k3a_table mrg32k3a_table1 = mrg32k3a_build_table(mrg32k3a_step1, mrg32k3a_m1);
constexpr mrg32k3a_table mrg32k3a_table2 = mrg32k3a_build_table(mrg32k3a_step2, mrg32k3a_m2);

void kiv_gpu_mrg32k3a_init(unsigned int* seed1, unsigned int* seed2, unsigned long long offset) {
  unsigned int v1[3] = {seed1[0], seed1[1], seed1[2]};
  unsigned int v2[3] = {seed2[0], seed2[1], seed2[2]};
  // One base-8 digit of the offset per position, lowest first; bit 63 is
  // left alone (matrix 147 serves the kernels' own positioning).
  for (int g = 0; g < mrg32k3a_seed_positions; ++g, offset >>= 3) {
    const int d = static_cast<int>(offset & 7u);
    if (d != 0) {
      const int k = mrg32k3a_position_words * g + mrg32k3a_matrix_words * (d - 1);
      mrg32k3a_host_apply(mrg32k3a_table1.words + k, v1, mrg32k3a_m1);
      mrg32k3a_host_apply(mrg32k3a_table2.words + k, v2, mrg32k3a_m2);
    }
  }

  const std::size_t table_bytes = sizeof mrg32k3a_table1.words;
  kiv_gpu_utilSafeCall(cudaMemcpyToSymbol(mrg32k3a_v1, v1, sizeof v1, 0, cudaMemcpyHostToDevice), 407);
  kiv_gpu_utilSafeCall(cudaMemcpyToSymbol(mrg32k3a_v2, v2, sizeof v2, 0, cudaMemcpyHostToDevice), 408);
  kiv_gpu_utilSafeCall(
      cudaMemcpyToSymbol(mrg32k3a_A1, mrg32k3a_table1.words, table_bytes, 0, cudaMemcpyHostToDevice), 409);
  kiv_gpu_utilSafeCall(
      cudaMemcpyToSymbol(mrg32k3a_A2, mrg32k3a_table2.words, table_bytes, 0, cudaMemcpyHostToDevice), 410);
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
// Launch functions.

// nt == 1 asks for the staged layout with nb * np numbers; the kernel then
// runs 64 threads per block and np rounded up to a multiple of 16 per thread.
// On the CPU stand-in the same launches run the lane kernels, which give the
// same values, unless the stand-in is set to run threads one at a time.
template <distribution_types D, typename T>
static void mrg32k3a_launch(int nb, int nt, int np, T* d_P, const char* message, int line) {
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
      kiv_gpu_utilReportMsg(message, line, cudaErrorInvalidValue);
    }
  }
#if !KIV_PLATFORM_CUDA
  if (cpu_cuda::lane_blocks_enabled()) {
    kiv_lanes_launch<D, T>(nb, threads, staged ? staged_np : np, staged ? N : 0, staged, d_P);
    kiv_gpu_utilCheckMsg(message, line);
    return;
  }
#endif
  if (staged) {
    void* args[] = {&staged_np, &N, &d_P};
    cudaLaunchKernel(kiv_gpu_mrg32k3a_kernel2<D, T>, dim3(nb), dim3(threads), args, 0, 0);
  } else {
    void* args[] = {&np, &d_P};
    cudaLaunchKernel(kiv_gpu_mrg32k3a_kernel<D, T>, dim3(nb), dim3(threads), args, 0, 0);
  }
  kiv_gpu_utilCheckMsg(message, line);
}

template <typename T>
void kiv_gpu_mrg32k3a_uniform(int nb, int nt, int np, T* d_P) {
  mrg32k3a_launch<UNIFORM, T>(nb, nt, np, d_P, "kiv_gpu_mrg32k3a_uniform execution failed\n", 430);
}

template <typename T>
void kiv_gpu_mrg32k3a_exponential(int nb, int nt, int np, T* d_P) {
  mrg32k3a_launch<EXPONENTIAL, T>(nb, nt, np, d_P, "kiv_gpu_mrg32k3a_exponential execution failed\n", 445);
}

template <typename T>
void kiv_gpu_mrg32k3a_normal(int nb, int nt, int np, T* d_P) {
  mrg32k3a_launch<NORMAL, T>(nb, nt, np, d_P, "kiv_gpu_mrg32k3a_normal execution failed\n", 461);
}

template void kiv_gpu_mrg32k3a_uniform<float>(int, int, int, float*);
template void kiv_gpu_mrg32k3a_uniform<double>(int, int, int, double*);
template void kiv_gpu_mrg32k3a_exponential<float>(int, int, int, float*);
template void kiv_gpu_mrg32k3a_exponential<double>(int, int, int, double*);
template void kiv_gpu_mrg32k3a_normal<float>(int, int, int, float*);
template void kiv_gpu_mrg32k3a_normal<double>(int, int, int, double*);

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
