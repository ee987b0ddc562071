// The CPU build's lane kernels: the same kernels as kiv_gpu_rng_lib.cu, with
// the threads of a block side by side in SIMD lanes, one thread's state per
// 64-bit lane. Highway compiles this file once per instruction set and picks
// the best one the CPU has at run time.
//
// Uniform values are those of the one-thread kernels, bit for bit. Normal and
// exponential values use the logarithm, sine and cosine of kiv_lanes_math-inl.h
// instead of the C library's: built only of IEEE additions, multiplications, fused
// multiply-adds, divisions and square roots, in a fixed order, they give the
// same bits on every instruction set, within a few units in the last place of
// the C library's values.

// Each concern of the per-target code has a header of its own:
// kiv_lanes_math-inl.h (logarithm, sine, cosine), kiv_lanes_words-inl.h
// (the lane word type), kiv_lanes_jumps-inl.h (start states),
// kiv_lanes_stores-inl.h, kiv_lanes_values-inl.h (the transforms) and one
// for each kernel shape. This file holds the dispatch and the launch.

// Included again for each instruction set: the part outside it is compiled once.
#ifndef KIV_GPU_RNG_LANES_ONCE
#define KIV_GPU_RNG_LANES_ONCE
#include "kiv_gpu_rng_lanes.h"
#include "kiv_lanes_targets.h"  // before Highway's headers

#include <algorithm>
#include <cmath>
#include <mutex>

#include "cpu_cuda/lane_blocks.h"
#include "kiv_lanes_launch.h"
#include "kiv_lanes_neighbour_jumps.h"
#include "kiv_mrg32k3a.h"

#endif  // KIV_GPU_RNG_LANES_ONCE

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kiv_gpu_rng_lanes.cpp"
#include <hwy/foreach_target.h>  // re-includes this file once per instruction set

#include <hwy/highway.h>

#include "kiv_lanes_by_positions-inl.h"
#include "kiv_lanes_direct-inl.h"
#include "kiv_lanes_jumps-inl.h"
#include "kiv_lanes_staged-inl.h"
#include "kiv_lanes_stores-inl.h"
#include "kiv_lanes_words-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Consecutive parts of blocks: the first block positioned by the
// skip-ahead, each next one from the one before by A^(np B).
template <distribution_types D, typename T, bool staged>
void run_blocks(const void* closure, unsigned long long first, unsigned long long count) {
  const auto& launch = *static_cast<const mrg32k3a_lane_launch*>(closure);
  if (launch.np <= 0 || count == 0) return;
  const unsigned long long parts = launch.parts;
  unsigned long long block = first / parts;
  unsigned int s1[3];
  unsigned int s2[3];
  mrg32k3a_position(launch.np, mrg32k3a_global_thread(blockDim.x, block, 0), s1, s2);
  if (!staged && launch.by_positions) {  // one part a block
    by_positions_blocks<D, T>(launch, block, count, s1, s2);
  } else {
    for (unsigned long long part = first; part < first + count; ++part) {
      if (part / parts != block) {
        to_next_block(*launch.jumps, s1, s2);
        block = part / parts;
      }
      if constexpr (staged) {
        staged_block<D, T>(launch, block, s1, s2);
      } else {
        const auto in_block = static_cast<unsigned int>(part % parts);
        direct_block<D, T>(launch, block, s1, s2, in_block * mrg32k3a_part_threads,
                           std::min(blockDim.x, (in_block + 1) * mrg32k3a_part_threads));
      }
    }
  }
  if (launch.stream) hwy::FlushStream();  // the streamed values are in memory before the launch ends
}

// The values that one thread makes of the combined outputs z[0 .. n) of
// consecutive positions (normal values in pairs from z[0] on; an odd count
// needs one more output, the last pair's second), by the kernels' own
// transforms: value i, or pair i, in lane i of a group.
template <distribution_types D, typename T>
void values_of_outputs(const unsigned int* z, int count, void* out) {
  constexpr int lanes = lanes_per_vector();
  constexpr int per_lane = D == NORMAL ? 2 : 1;
  const float_or_double_tag<T> reals;
  HWY_ALIGN output_word words[per_lane][max_group_threads];
  HWY_ALIGN T values[per_lane][max_group_threads];
  T* const result = static_cast<T*>(out);
  const int outputs = count + (D == NORMAL ? count % 2 : 0);
  for (int first = 0; first < count; first += per_lane * threads_per_group()) {
    for (int i = 0; i < threads_per_group(); ++i) {
      for (int k = 0; k < per_lane; ++k) {
        const int at = first + per_lane * i + k;
        words[k][i] = at < outputs ? z[at] : 1;  // lanes past the end take any output
      }
    }
    position_values<D, T>(
        per_lane, [&](int k, int v) { return hn::Load(output_tag(), words[k] + v * lanes); },
        [&](int k, int v, auto x) { hn::Store(x, reals, values[k] + v * lanes); });
    for (int i = 0; i < threads_per_group(); ++i) {
      for (int k = 0; k < per_lane; ++k) {
        const int at = first + per_lane * i + k;
        if (at < count) result[at] = values[k][i];
      }
    }
  }
}

using values_function = void (*)(const unsigned int*, int, void*);

// values[distribution][double?]
struct values_table {
  values_function values[3][2];
};

const values_function* ValuesOfOutputs(distribution_types distribution, bool is_double) {
  static const values_table table = [] {
    values_table t{};
    t.values[UNIFORM][0] = &values_of_outputs<UNIFORM, float>;
    t.values[UNIFORM][1] = &values_of_outputs<UNIFORM, double>;
    t.values[EXPONENTIAL][0] = &values_of_outputs<EXPONENTIAL, float>;
    t.values[EXPONENTIAL][1] = &values_of_outputs<EXPONENTIAL, double>;
    t.values[NORMAL][0] = &values_of_outputs<NORMAL, float>;
    t.values[NORMAL][1] = &values_of_outputs<NORMAL, double>;
    return t;
  }();
  return &table.values[distribution][is_double];
}

// body[distribution][double?][staged?]
struct lane_kernel_table {
  cpu_cuda::lane_block_body body[3][2][2];
};

template <distribution_types D>
void fill_row(lane_kernel_table& table) {
  table.body[D][0][0] = &run_blocks<D, float, false>;
  table.body[D][0][1] = &run_blocks<D, float, true>;
  table.body[D][1][0] = &run_blocks<D, double, false>;
  table.body[D][1][1] = &run_blocks<D, double, true>;
}

const cpu_cuda::lane_block_body* LaneKernel(distribution_types distribution, bool is_double, bool staged) {
  static const lane_kernel_table table = [] {
    lane_kernel_table t{};
    fill_row<UNIFORM>(t);
    fill_row<EXPONENTIAL>(t);
    fill_row<NORMAL>(t);
    return t;
  }();
  return &table.body[distribution][is_double][staged];
}

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kiv_lanes {
HWY_EXPORT(LaneKernel);
HWY_EXPORT(StartStates);
HWY_EXPORT(ValuesOfOutputs);

// Dispatched from inside the namespace of the exports, so that a build with
// a single target, whose dispatch is a static call, finds them too.
cpu_cuda::lane_block_body lane_kernel(distribution_types D, bool doubles, bool staged) {
  return *HWY_DYNAMIC_DISPATCH(LaneKernel)(D, doubles, staged);
}

void start_states(const mrg32k3a_lane_launch& launch, unsigned int first, int count, unsigned int (*v1)[3],
                  unsigned int (*v2)[3]) {
  HWY_DYNAMIC_DISPATCH(StartStates)(launch, first, count, v1, v2);
}

void values_of_outputs(distribution_types D, bool doubles, const unsigned int* z, int count, void* out) {
  (*HWY_DYNAMIC_DISPATCH(ValuesOfOutputs)(D, doubles))(z, count, out);
}
}  // namespace kiv_lanes

template <distribution_types D, typename T>
void kiv_lanes_values_of_outputs(const unsigned int* z, int count, T* out) {
  kiv_lanes::values_of_outputs(D, sizeof(T) == sizeof(double), z, count, out);
}

// The fewest values a run of blocks makes: about what its start, a
// skip-ahead, costs.
constexpr long long mrg32k3a_min_run_values = 1024;

// Start words at or above their moduli (seeds as given, at offset 0) reach
// only thread 0 of block 0 unchanged: every other thread starts from a
// skip-ahead, whose residues are reduced. The one-thread kernels' step runs
// such words in 32-bit arithmetic, where m - v wraps; the lanes, 64 bits
// wide, start from reduced words. So that both give the same values, that
// one thread is drawn again as the one-thread kernel draws it.
bool mrg32k3a_start_unreduced() {
  for (int w = 0; w < 3; ++w) {
    if (mrg32k3a_v1[w] >= mrg32k3a_m1 || mrg32k3a_v2[w] >= mrg32k3a_m2) return true;
  }
  return false;
}

template <distribution_types D, typename T>
void mrg32k3a_redraw_first_thread(int threads, int np, long long N, bool staged, T* d_P) {
  unsigned int v1[3];
  unsigned int v2[3];
  mrg32k3a_position(np, 0, v1, v2);
  T spare = static_cast<T>(NAN);
  for (int k = 0; k < np; ++k) {
    const T value = mrg32k3a_draw<D, T>(v1, v2, spare);
    const long long element = staged ? k : 1ll * k * threads;
    if (staged && element >= N) break;
    d_P[element] = value;
  }
}

template <distribution_types D, typename T>
void kiv_lanes_launch(int nb, int threads, int np, long long N, bool staged, T* d_P) {
  std::lock_guard<std::mutex> jumps_in_use(mrg32k3a_jumps_mutex);
  // A launch that writes nothing, or that the stand-in refuses, needs no jumps.
  const bool writes = np > 0 && nb > 0 && threads > 0 && threads <= mrg32k3a_max_block_threads;
  const long long block_values = writes ? 1ll * np * threads : 1;
  const long long bytes = 1ll * nb * block_values * static_cast<long long>(sizeof(T));
  int workers = 1;
  constexpr int stream_workers = kiv_lanes_stream_workers<D, T>();
  const bool stream = !staged && stream_workers > 0 && writes && bytes >= kiv_lanes_stream_bytes &&
                      cudaDeviceGetAttribute(&workers, cudaDevAttrMultiProcessorCount, 0) == cudaSuccess &&
                      workers >= stream_workers;
  const bool by_positions = !staged && mrg32k3a_by_positions(np, static_cast<unsigned int>(threads));
  const bool in_parts = writes && !staged && !by_positions;
  const unsigned int parts =
      in_parts ? (static_cast<unsigned int>(threads) + mrg32k3a_part_threads - 1) / mrg32k3a_part_threads : 1;
  const mrg32k3a_lane_launch launch{writes ? np : 0, N, d_P, writes ? &mrg32k3a_jumps_for(np, threads) : nullptr,
                                    stream, by_positions, parts};
  const cpu_cuda::lane_block_body body =
      kiv_lanes::lane_kernel(D, sizeof(T) == sizeof(double), staged);
  const long long part_values = block_values / parts;
  const auto min_parts_per_run =
      static_cast<unsigned long long>((mrg32k3a_min_run_values + part_values - 1) / part_values);
  const cudaError_t launched = cpu_cuda::launch_lane_blocks(body, &launch, dim3(static_cast<unsigned int>(nb)),
                                                            dim3(static_cast<unsigned int>(threads)), parts,
                                                            min_parts_per_run);
  if (launched == cudaSuccess && writes && mrg32k3a_start_unreduced()) {
    mrg32k3a_redraw_first_thread<D, T>(threads, np, N, staged, d_P);
  }
}

#define KIV_LANES_INSTANCES(D)                                                                 \
  template void kiv_lanes_launch<D, float>(int, int, int, long long, bool, float*);            \
  template void kiv_lanes_launch<D, double>(int, int, int, long long, bool, double*);          \
  template void kiv_lanes_values_of_outputs<D, float>(const unsigned int*, int, float*);       \
  template void kiv_lanes_values_of_outputs<D, double>(const unsigned int*, int, double*);
KIV_LANES_INSTANCES(UNIFORM)
KIV_LANES_INSTANCES(EXPONENTIAL)
KIV_LANES_INSTANCES(NORMAL)
#undef KIV_LANES_INSTANCES

void kiv_lanes_start_states(int np, unsigned int first, int count, unsigned int (*v1)[3], unsigned int (*v2)[3]) {
  std::lock_guard<std::mutex> jumps_in_use(mrg32k3a_jumps_mutex);
  // As the threads of one block of `count` threads.
  const mrg32k3a_lane_launch launch{np, 0, nullptr, &mrg32k3a_jumps_for(np, count), false, false, 1};
  kiv_lanes::start_states(launch, first, count, v1, v2);
}
#endif  // HWY_ONCE
