// L'Ecuyer's combined multiple recursive generator MRG32k3a with base-8
// skip-ahead tables: host seeding, device kernels and their launch functions.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>

#include "kiv_gpu_rng_internal.h"

// ---------------------------------------------------------------------------
// Generator constants (L'Ecuyer, "Good parameters and implementations for
// combined multiple recursive random number generators", 1999).

constexpr unsigned int mrg32k3a_m1 = 4294967087u;  // 2^32 - 209
constexpr unsigned int mrg32k3a_m2 = 4294944443u;  // 2^32 - 22853
constexpr unsigned int mrg32k3a_fold1 = 209u;      // 2^32 mod m1
constexpr unsigned int mrg32k3a_fold2 = 22853u;    // 2^32 mod m2
constexpr unsigned int mrg32k3a_a12 = 1403580u;    // x1[k] = a12 x1[k-2] - a13 x1[k-3]
constexpr unsigned int mrg32k3a_a13 = 810728u;
constexpr unsigned int mrg32k3a_a21 = 527612u;  // x2[k] = a21 x2[k-1] - a23 x2[k-3]
constexpr unsigned int mrg32k3a_a23 = 1370589u;

// One step as a column-major 3x3 matrix; negative coefficients are stored
// as their residues so that every entry is an unsigned value below m.
constexpr unsigned int mrg32k3a_step1[mrg32k3a_matrix_words] = {
    0, 0, mrg32k3a_m1 - mrg32k3a_a13, 1, 0, mrg32k3a_a12, 0, 1, 0};
constexpr unsigned int mrg32k3a_step2[mrg32k3a_matrix_words] = {
    0, 0, mrg32k3a_m2 - mrg32k3a_a23, 1, 0, 0, 0, 1, mrg32k3a_a21};

// A skip count is read in base 8: 21 digits of 3 bits (bits 0 to 62) and
// bit 63 as a 22nd digit that can only be 1. Digit position g, value d uses
// the matrix A^(d * 8^g) at word 63 g + 9 (d - 1).
constexpr int mrg32k3a_digit_values = 7;
constexpr int mrg32k3a_position_words = mrg32k3a_digit_values * mrg32k3a_matrix_words;  // 63
constexpr int mrg32k3a_seed_positions = 21;

// Uniform scales, fixed by their bit patterns.
constexpr double mrg32k3a_double_scale = 0x1.000000d10000bp-32;  // 0x3DF000000D10000B, nearest to 1/m1
constexpr float mrg32k3a_float_scale = 0x1p-32f;                 // 0x2F800000
// Box-Muller angle scales: 2 pi times the uniform scale, rounded once.
constexpr double mrg32k3a_double_angle = 0x1.921fb68c8eb59p-30;  // 0x3E1921FB68C8EB59
constexpr float mrg32k3a_float_angle = 0x1.921fb6p-30f;          // 0x30C90FDB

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

static void kiv_gpu_utilCheckMsg(const char* message, int line) {
  const cudaError_t error = cudaGetLastError();
  if (error != cudaSuccess) {
    fprintf(stderr, "kiv_gpu_utilCheckMsg CUDA error: %s in file <%s>, line %i : %s.\n", message, kiv_gpu_source_unit,
            line, cudaGetErrorString(error));
    exit(-1);
  }
}

// ---------------------------------------------------------------------------
// Host seeding: exact residues by 64-bit remainders.

constexpr unsigned int mrg32k3a_host_dot(const unsigned int* row, int stride, const unsigned int* column,
                                         unsigned int m) {
  unsigned long long sum = 0;  // three residues: below 3 m
  for (int j = 0; j < 3; ++j) sum += (static_cast<unsigned long long>(row[stride * j]) * column[j]) % m;
  return static_cast<unsigned int>(sum % m);
}

constexpr void mrg32k3a_host_matrix_product(const unsigned int* left, const unsigned int* right,
                                            unsigned int* product, unsigned int m) {
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) product[i + 3 * j] = mrg32k3a_host_dot(left + i, 3, right + 3 * j, m);
  }
}

static void mrg32k3a_host_apply(const unsigned int* matrix, unsigned int* v, unsigned int m) {
  const unsigned int old[3] = {v[0], v[1], v[2]};
  for (int i = 0; i < 3; ++i) v[i] = mrg32k3a_host_dot(matrix + i, 3, old, m);
}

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
// Device arithmetic: folds by 2^32 mod m instead of division.

// Row i of a matrix-vector product modulo m, for any 32-bit inputs.
template <unsigned int M, unsigned int C>
__device__ __forceinline__ unsigned int mrg32k3a_fold_row(const unsigned int* A, int i, const unsigned int* v) {
  unsigned long long sum = 0;  // three terms below 2^32 + C 2^32: below 2^49
  for (int j = 0; j < 3; ++j) {
    const unsigned long long q = static_cast<unsigned long long>(A[i + 3 * j]) * v[j];
    sum += (q & 0xffffffffull) + C * (q >> 32);
  }
  unsigned long long s = (sum & 0xffffffffull) + C * (sum >> 32);  // below 2 M
  if (s > M - 1) s -= M;
  return static_cast<unsigned int>(s);
}

template <unsigned int M, unsigned int C>
__device__ __forceinline__ void mrg32k3a_fold_apply(const unsigned int* A, unsigned int* v) {
  const unsigned int r0 = mrg32k3a_fold_row<M, C>(A, 0, v);
  const unsigned int r1 = mrg32k3a_fold_row<M, C>(A, 1, v);
  const unsigned int r2 = mrg32k3a_fold_row<M, C>(A, 2, v);
  v[0] = r0;
  v[1] = r1;
  v[2] = r2;
}

__device__ __forceinline__ void mrg32k3a_skip_ahead(unsigned int* v1, unsigned int* v2, unsigned long long n) {
  for (int g = 0; n != 0; ++g, n >>= 3) {
    const int d = static_cast<int>(n & 7u);
    if (d != 0) {
      const int k = mrg32k3a_position_words * g + mrg32k3a_matrix_words * (d - 1);
      mrg32k3a_fold_apply<mrg32k3a_m1, mrg32k3a_fold1>(mrg32k3a_A1 + k, v1);
      mrg32k3a_fold_apply<mrg32k3a_m2, mrg32k3a_fold2>(mrg32k3a_A2 + k, v2);
    }
  }
}

// One step of both components; returns the combined output z, 1 <= z <= m1.
__device__ __forceinline__ unsigned int mrg32k3a_next(unsigned int* v1, unsigned int* v2) {
  // Component 1: V < 2^54, so one fold leaves a carry at most.
  const unsigned int w1 = mrg32k3a_m1 - v1[0];
  const unsigned long long V1 =
      static_cast<unsigned long long>(mrg32k3a_a12) * v1[1] + static_cast<unsigned long long>(mrg32k3a_a13) * w1;
  const unsigned int lo1 = static_cast<unsigned int>(V1);
  unsigned int p1 = lo1 + mrg32k3a_fold1 * static_cast<unsigned int>(V1 >> 32);
  if (p1 < lo1 || p1 > mrg32k3a_m1 - 1) p1 += mrg32k3a_fold1;
  v1[0] = v1[1];
  v1[1] = v1[2];
  v1[2] = p1;

  // Component 2: the larger fold factor needs a 64-bit fold first.
  const unsigned int w2 = mrg32k3a_m2 - v2[0];
  const unsigned long long V2 =
      static_cast<unsigned long long>(mrg32k3a_a21) * v2[2] + static_cast<unsigned long long>(mrg32k3a_a23) * w2;
  const unsigned long long W2 = (V2 & 0xffffffffull) + mrg32k3a_fold2 * (V2 >> 32);
  const unsigned int lo2 = static_cast<unsigned int>(W2);
  unsigned int p2 = lo2 + mrg32k3a_fold2 * static_cast<unsigned int>(W2 >> 32);
  if (p2 < lo2 || p2 > mrg32k3a_m2 - 1) p2 += mrg32k3a_fold2;
  v2[0] = v2[1];
  v2[1] = v2[2];
  v2[2] = p2;

  unsigned int z = p1 - p2;
  if (p1 <= p2) z -= mrg32k3a_fold1;  // p1 - p2 + m1 modulo 2^32
  return z;
}

template <typename T>
__device__ __forceinline__ T mrg32k3a_to_uniform(unsigned int z);

template <>
__device__ __forceinline__ double mrg32k3a_to_uniform<double>(unsigned int z) {
  return static_cast<double>(z) * mrg32k3a_double_scale;
}

template <>
__device__ __forceinline__ float mrg32k3a_to_uniform<float>(unsigned int z) {
  return static_cast<float>(z) * mrg32k3a_float_scale;
}

// The math library's full-accuracy functions, by element type.
__device__ __forceinline__ double mrg32k3a_log(double x) { return log(x); }
__device__ __forceinline__ float mrg32k3a_log(float x) { return logf(x); }
__device__ __forceinline__ double mrg32k3a_sqrt(double x) { return sqrt(x); }
__device__ __forceinline__ float mrg32k3a_sqrt(float x) { return sqrtf(x); }
__device__ __forceinline__ void mrg32k3a_sincos(double x, double* s, double* c) { sincos(x, s, c); }
__device__ __forceinline__ void mrg32k3a_sincos(float x, float* s, float* c) { sincosf(x, s, c); }

template <typename T>
__device__ __forceinline__ T mrg32k3a_angle_scale();
template <>
__device__ __forceinline__ double mrg32k3a_angle_scale<double>() {
  return mrg32k3a_double_angle;
}
template <>
__device__ __forceinline__ float mrg32k3a_angle_scale<float>() {
  return mrg32k3a_float_angle;
}

// The value of one loop iteration. `spare` carries the cosine member of a
// Box-Muller pair to the next iteration (NaN: none held); the other
// distributions leave it alone.
template <distribution_types D, typename T>
__device__ __forceinline__ T mrg32k3a_draw(unsigned int* v1, unsigned int* v2, T& spare) {
  if constexpr (D == UNIFORM) {
    return mrg32k3a_to_uniform<T>(mrg32k3a_next(v1, v2));
  } else if constexpr (D == EXPONENTIAL) {
    return mrg32k3a_log(mrg32k3a_to_uniform<T>(mrg32k3a_next(v1, v2)));
  } else {
    static_assert(D == NORMAL, "unknown distribution");
    if (!isnan(spare)) {
      const T held = spare;
      spare = static_cast<T>(NAN);
      return held;
    }
    const T u1 = mrg32k3a_to_uniform<T>(mrg32k3a_next(v1, v2));
    const T l = mrg32k3a_log(u1);
    const T theta = static_cast<T>(mrg32k3a_next(v1, v2)) * mrg32k3a_angle_scale<T>();
    T s;
    T c;
    mrg32k3a_sincos(theta, &s, &c);
    const T r = mrg32k3a_sqrt(l * static_cast<T>(-2.0));
    spare = r * c;
    return r * s;
  }
}

// Loads the constant-block state and skips to thread gid's stretch.
__device__ __forceinline__ void mrg32k3a_position(int np, unsigned int gid, unsigned int* v1, unsigned int* v2) {
  for (int i = 0; i < 3; ++i) {
    v1[i] = mrg32k3a_v1[i];
    v2[i] = mrg32k3a_v2[i];
  }
  const unsigned long long offset =
      static_cast<unsigned long long>(static_cast<long long>(np)) * static_cast<unsigned long long>(gid);
  mrg32k3a_skip_ahead(v1, v2, offset);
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
  mrg32k3a_position(np, blockDim.x * blockIdx.x + threadIdx.x, v1, v2);
  T spare = static_cast<T>(NAN);
  if (np <= 0) return;
  const unsigned int base = threadIdx.x + static_cast<unsigned int>(np) * blockDim.x * blockIdx.x;
  for (int k = 0; k < np; ++k) {
    const T x = mrg32k3a_draw<D, T>(v1, v2, spare);
    d_P[static_cast<int>(base + static_cast<unsigned int>(k) * blockDim.x)] = x;
  }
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
__global__ void kiv_gpu_mrg32k3a_kernel2(int np, int N, T* d_P) {
  __shared__ T P[mrg32k3a_chunk * mrg32k3a_stage_stride];
  const unsigned int t = threadIdx.x;
  const unsigned int g = t >> 4;
  const unsigned int l = t & 15u;
  const unsigned int unp = static_cast<unsigned int>(np);
  unsigned int o = l + mrg32k3a_group_threads * unp * (g + 4u * blockIdx.x);

  unsigned int v1[3];
  unsigned int v2[3];
  mrg32k3a_position(np, blockDim.x * blockIdx.x + t, v1, v2);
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
      if (static_cast<int>(o) < N) {
        d_P[static_cast<int>(o)] = P[static_cast<int>(l) * mrg32k3a_stage_stride + static_cast<int>(16u * g + j)];
      }
      o += unp;
    }
    o = o - mrg32k3a_chunk * unp + mrg32k3a_chunk;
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
  template __global__ void kiv_gpu_mrg32k3a_kernel2<D, float>(int, int, float*);     \
  template __global__ void kiv_gpu_mrg32k3a_kernel2<D, double>(int, int, double*);
KIV_GPU_KERNEL_INSTANCES(UNIFORM)
KIV_GPU_KERNEL_INSTANCES(EXPONENTIAL)
KIV_GPU_KERNEL_INSTANCES(NORMAL)
#undef KIV_GPU_KERNEL_INSTANCES

// ---------------------------------------------------------------------------
// Launch functions.

// nt == 1 asks for the staged layout with nb * np numbers; the kernel then
// runs 64 threads per block and np rounded up to a multiple of 16 per thread.
template <distribution_types D, typename T>
static void mrg32k3a_launch(int nb, int nt, int np, T* d_P, const char* message, int line) {
  if (nt == 1) {
    // 32-bit signed arithmetic as on the device, with wrap-around made explicit.
    int staged_np = (static_cast<int>(static_cast<unsigned int>(np) - 1u) / 1024 + 1) * 16;
    int N = static_cast<int>(static_cast<unsigned int>(nb) * static_cast<unsigned int>(np));
    void* args[] = {&staged_np, &N, &d_P};
    cudaLaunchKernel(kiv_gpu_mrg32k3a_kernel2<D, T>, dim3(nb), dim3(mrg32k3a_staged_threads), args, 0, 0);
  } else {
    void* args[] = {&np, &d_P};
    cudaLaunchKernel(kiv_gpu_mrg32k3a_kernel<D, T>, dim3(nb), dim3(nt), args, 0, 0);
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
