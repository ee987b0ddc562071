// The CPU build's lane kernels: the same kernels as kiv_gpu_rng_lib.cu, with
// the threads of a block side by side in SIMD lanes, one thread's state per
// 64-bit lane. The recurrence runs in the lanes; normal and exponential
// values are transformed lane by lane with the same C library calls as the
// one-thread kernels, so every value is the one the one-thread kernels give,
// whatever instruction set runs. Highway compiles this file once per
// instruction set and picks the best one the CPU has at run time.
// Included again for each instruction set: the part outside it is compiled once.
#ifndef KIV_GPU_RNG_LANES_ONCE
#define KIV_GPU_RNG_LANES_ONCE
#include "kiv_gpu_rng_lanes.h"

#include <cstdint>
#include <cstring>

#include "cpu_cuda/lane_blocks.h"
#include "kiv_mrg32k3a.h"

// What a lane kernel needs of its launch.
struct mrg32k3a_lane_launch {
  int np;       // values per thread
  int N;        // staged layout: elements written are those below N
  bool staged;  // else direct
  void* out;
  unsigned int jump1[mrg32k3a_matrix_words];  // A^np: from one thread's start to the next one's
  unsigned int jump2[mrg32k3a_matrix_words];
};

// Start states of threads first .. first + count - 1 of a launch with np
// values per thread: the first by the skip-ahead, as the one-thread kernels
// position every thread, each next one from its neighbour by A^np.
static void mrg32k3a_lane_start_states(const mrg32k3a_lane_launch& launch, unsigned int first, int count,
                                       unsigned int (*v1)[3], unsigned int (*v2)[3]) {
  mrg32k3a_position(launch.np, first, v1[0], v2[0]);
  for (int i = 1; i < count; ++i) {
    for (int w = 0; w < 3; ++w) {
      v1[i][w] = v1[i - 1][w];
      v2[i][w] = v2[i - 1][w];
    }
    mrg32k3a_fold_apply<mrg32k3a_m1, mrg32k3a_fold1>(launch.jump1, v1[i]);
    mrg32k3a_fold_apply<mrg32k3a_m2, mrg32k3a_fold2>(launch.jump2, v2[i]);
  }
}

#endif  // KIV_GPU_RNG_LANES_ONCE

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kiv_gpu_rng_lanes.cpp"
#include <hwy/foreach_target.h>  // re-includes this file once per instruction set

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "kiv_mrg32k3a_generator.h"  // this instruction set's copy of the arithmetic

using lane_tag = hn::ScalableTag<std::uint64_t>;
using lane_vector = hn::Vec<lane_tag>;

// The state words of several threads, one per 64-bit lane. Words and sums
// stay below 2^62, so signed comparisons serve.
struct mrg32k3a_vector {
  using word = lane_vector;
  using wide = lane_vector;
  static word set(std::uint64_t c) { return hn::Set(lane_tag(), c); }
  static wide mul(unsigned int c, word x) {
#if HWY_TARGET == HWY_SCALAR
    return set(c * hn::GetLane(x));  // one lane, no 32-bit halves to view it as
#else
    const hn::Repartition<std::uint32_t, lane_tag> halves;
    return hn::MulEven(hn::BitCast(halves, set(c)), hn::BitCast(halves, x));
#endif
  }
  static wide add(wide a, wide b) { return hn::Add(a, b); }
  static word sub_from(unsigned int m, word x) { return hn::Sub(set(m), x); }
  static wide low_half(wide V) { return hn::And(V, set(0xffffffffull)); }
  static word high_half(wide V) { return hn::ShiftRight<32>(V); }
  static auto less(word a, word b) {
    const hn::RebindToSigned<lane_tag> s;
    return hn::RebindMask(lane_tag(), hn::Lt(hn::BitCast(s, a), hn::BitCast(s, b)));
  }
  template <unsigned int C>
  static wide fold_wide(wide V) {
    return add(low_half(V), mul(C, high_half(V)));
  }
  // lo + C hi is below 2 M: one conditional subtraction of M.
  template <unsigned int M, unsigned int C>
  static word fold_once(wide V) {
    const word p = fold_wide<C>(V);
    return hn::IfThenElse(less(p, set(M)), p, hn::Sub(p, set(M)));
  }
  static word combine(word p1, word p2) {
    const word d = hn::Sub(p1, p2);
    return hn::IfThenElse(less(p2, p1), d, hn::Add(d, set(mrg32k3a_m1)));
  }
  // Exact for z < 2^52: z in the mantissa of 2^52, then 2^52 taken away.
  template <typename T>
  static auto to_real(word z) {
    const hn::Repartition<double, lane_tag> doubles;
    const auto exact = hn::Sub(hn::BitCast(doubles, hn::Or(z, set(0x4330000000000000ull))), hn::Set(doubles, 0x1p52));
    if constexpr (sizeof(T) == sizeof(double)) {
      return exact;
    } else {
      return hn::DemoteTo(hn::Rebind<float, decltype(doubles)>(), exact);  // rounded once, as T(z) is
    }
  }
  template <typename V, typename T>
  static V times(V x, T c) {
    return hn::Mul(x, hn::Set(hn::DFromV<V>(), c));
  }
};

// Threads of a lane group: `vectors` vectors side by side, so that their
// independent steps overlap.
constexpr int vectors = 4;

struct lane_group {
  int lanes;     // lanes per vector
  int threads;   // of the block in this group (the rest of the lanes idle)
  lane_vector v1[vectors][3];
  lane_vector v2[vectors][3];
};

// Loads threads first .. first + threads - 1; idle lanes repeat the last thread.
void load_group(const mrg32k3a_lane_launch& launch, unsigned int first, int threads, lane_group& group) {
  const int lanes = static_cast<int>(hn::Lanes(lane_tag()));
  constexpr int max_lanes = HWY_MAX_BYTES / sizeof(std::uint64_t) * vectors;
  unsigned int s1[max_lanes][3];
  unsigned int s2[max_lanes][3];
  mrg32k3a_lane_start_states(launch, first, threads, s1, s2);
  HWY_ALIGN std::uint64_t words[max_lanes];
  group.lanes = lanes;
  group.threads = threads;
  for (int component = 0; component < 2; ++component) {
    for (int w = 0; w < 3; ++w) {
      for (int i = 0; i < lanes * vectors; ++i) {
        const int t = i < threads ? i : threads - 1;
        words[i] = component == 0 ? s1[t][w] : s2[t][w];
      }
      for (int v = 0; v < vectors; ++v) {
        (component == 0 ? group.v1 : group.v2)[v][w] = hn::Load(lane_tag(), words + v * lanes);
      }
    }
  }
}

// One step of every thread of the group; the combined outputs go to z.
void step_group(lane_group& group, std::uint64_t* z) {
  lane_vector out[vectors];
  for (int v = 0; v < vectors; ++v) out[v] = mrg32k3a_next<mrg32k3a_vector>(group.v1[v], group.v2[v]);
  for (int v = 0; v < vectors; ++v) hn::Store(out[v], lane_tag(), z + v * group.lanes);
}

// The uniforms of one step of every thread of the group, stored to `values`.
template <typename T>
void uniform_group(lane_group& group, T* values) {
  for (int v = 0; v < vectors; ++v) {
    const auto u = mrg32k3a_to_uniform<mrg32k3a_vector, T>(mrg32k3a_next<mrg32k3a_vector>(group.v1[v], group.v2[v]));
    hn::StoreU(u, hn::DFromV<decltype(u)>(), values + v * group.lanes);
  }
}

// One iteration of each thread's loop, as mrg32k3a_draw makes it: value i
// for thread i of the group. `iteration` is the thread's loop count; a
// normal pair is drawn at even counts and its cosine member held for the next.
template <distribution_types D, typename T>
void draw_group(lane_group& group, int iteration, T* values, T* spare) {
  if constexpr (D == UNIFORM) {
    uniform_group(group, values);
  } else if constexpr (D == EXPONENTIAL) {
    HWY_ALIGN std::uint64_t z[HWY_MAX_BYTES / sizeof(std::uint64_t) * vectors];
    step_group(group, z);
    for (int i = 0; i < group.threads; ++i) values[i] = mrg32k3a_exponential<T>(static_cast<unsigned int>(z[i]));
  } else {
    static_assert(D == NORMAL, "unknown distribution");
    if (iteration % 2 == 1) {
      for (int i = 0; i < group.threads; ++i) values[i] = spare[i];
      return;
    }
    HWY_ALIGN std::uint64_t z1[HWY_MAX_BYTES / sizeof(std::uint64_t) * vectors];
    HWY_ALIGN std::uint64_t z2[HWY_MAX_BYTES / sizeof(std::uint64_t) * vectors];
    step_group(group, z1);
    step_group(group, z2);
    for (int i = 0; i < group.threads; ++i) {
      values[i] = mrg32k3a_box_muller(static_cast<unsigned int>(z1[i]), static_cast<unsigned int>(z2[i]), spare[i]);
    }
  }
}

constexpr int max_group_threads = HWY_MAX_BYTES / sizeof(std::uint64_t) * vectors;

// Direct layout: iteration k of thread t of block b goes to b*B*np + k*B + t,
// with the one-thread kernel's 32-bit index arithmetic.
template <distribution_types D, typename T>
void direct_block(const void* closure, unsigned long long block) {
  const auto& launch = *static_cast<const mrg32k3a_lane_launch*>(closure);
  if (launch.np <= 0) return;
  T* const out = static_cast<T*>(launch.out);
  const unsigned int B = blockDim.x;
  const unsigned int np = static_cast<unsigned int>(launch.np);
  const int group_threads = static_cast<int>(hn::Lanes(lane_tag())) * vectors;
  lane_group group;
  HWY_ALIGN T values[max_group_threads];
  T spare[max_group_threads];
  for (unsigned int t0 = 0; t0 < B; t0 += static_cast<unsigned int>(group_threads)) {
    const int threads = static_cast<int>(B - t0 < static_cast<unsigned int>(group_threads) ? B - t0 : group_threads);
    load_group(launch, B * static_cast<unsigned int>(block) + t0, threads, group);
    const unsigned int base = t0 + np * B * static_cast<unsigned int>(block);
    for (unsigned int k = 0; k < np; ++k) {
      draw_group<D, T>(group, static_cast<int>(k), values, spare);
      std::memcpy(out + static_cast<int>(base + k * B), values, sizeof(T) * static_cast<std::size_t>(threads));
    }
  }
}

// Staged layout, 64 threads a block: iteration k of thread gid goes to
// element np*gid + k if that is below N (32-bit arithmetic, as the one-thread
// kernel's), for the iterations of whole chunks of 16.
constexpr int staged_chunk = 16;

template <distribution_types D, typename T>
void staged_block(const void* closure, unsigned long long block) {
  const auto& launch = *static_cast<const mrg32k3a_lane_launch*>(closure);
  if (launch.np <= 0) return;
  T* const out = static_cast<T*>(launch.out);
  const unsigned int B = blockDim.x;
  const unsigned int np = static_cast<unsigned int>(launch.np);
  const int chunks = launch.np / staged_chunk;
  const int group_threads = static_cast<int>(hn::Lanes(lane_tag())) * vectors;
  lane_group group;
  T tile[staged_chunk][max_group_threads];
  T spare[max_group_threads];
  for (unsigned int t0 = 0; t0 < B; t0 += static_cast<unsigned int>(group_threads)) {
    const unsigned int first = B * static_cast<unsigned int>(block) + t0;
    // A thread whose elements all lie at or beyond N (with no 32-bit wrap
    // on the way) writes nothing; later threads of the block neither.
    const unsigned long long start = 1ull * np * first;
    if (launch.N >= 0 && start >= static_cast<unsigned long long>(launch.N) && 1ull * np * (first + B) <= 0x80000000ull) {
      return;
    }
    const int threads = static_cast<int>(B - t0 < static_cast<unsigned int>(group_threads) ? B - t0 : group_threads);
    load_group(launch, first, threads, group);
    for (int chunk = 0; chunk < chunks; ++chunk) {
      for (int r = 0; r < staged_chunk; ++r) draw_group<D, T>(group, chunk * staged_chunk + r, tile[r], spare);
      for (int i = 0; i < threads; ++i) {
        const unsigned int element = np * (first + static_cast<unsigned int>(i)) + static_cast<unsigned int>(chunk * staged_chunk);
        for (int r = 0; r < staged_chunk; ++r) {
          const int o = static_cast<int>(element + static_cast<unsigned int>(r));
          if (o < launch.N) out[o] = tile[r][i];
        }
      }
    }
  }
}

// body[distribution][double?][staged?]
struct lane_kernel_table {
  cpu_cuda::lane_block_body body[3][2][2];
};

template <distribution_types D>
void fill_row(lane_kernel_table& table) {
  table.body[D][0][0] = &direct_block<D, float>;
  table.body[D][0][1] = &staged_block<D, float>;
  table.body[D][1][0] = &direct_block<D, double>;
  table.body[D][1][1] = &staged_block<D, double>;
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
}  // namespace kiv_lanes

template <distribution_types D, typename T>
void kiv_lanes_launch(int nb, int threads, int np, int N, bool staged, T* d_P) {
  mrg32k3a_lane_launch launch{np, N, staged, d_P, {}, {}};
  // Only the skip between neighbours matters; 0 for no values at all.
  const unsigned long long skip = np > 0 ? static_cast<unsigned long long>(np) : 0;
  mrg32k3a_host_power(mrg32k3a_A1, skip, mrg32k3a_m1, launch.jump1);
  mrg32k3a_host_power(mrg32k3a_A2, skip, mrg32k3a_m2, launch.jump2);
  const cpu_cuda::lane_block_body body =
      *HWY_DYNAMIC_DISPATCH(kiv_lanes::LaneKernel)(D, sizeof(T) == sizeof(double), staged);
  cpu_cuda::launch_lane_blocks(body, &launch,
                               dim3(static_cast<unsigned int>(nb)), dim3(static_cast<unsigned int>(threads)));
}

#define KIV_LANES_INSTANCES(D)                                                        \
  template void kiv_lanes_launch<D, float>(int, int, int, int, bool, float*);   \
  template void kiv_lanes_launch<D, double>(int, int, int, int, bool, double*);
KIV_LANES_INSTANCES(UNIFORM)
KIV_LANES_INSTANCES(EXPONENTIAL)
KIV_LANES_INSTANCES(NORMAL)
#undef KIV_LANES_INSTANCES

void kiv_lanes_start_states(int np, unsigned int first, int count, unsigned int (*v1)[3], unsigned int (*v2)[3]) {
  mrg32k3a_lane_launch launch{np, 0, false, nullptr, {}, {}};
  mrg32k3a_host_power(mrg32k3a_A1, static_cast<unsigned long long>(static_cast<long long>(np)), mrg32k3a_m1,
                      launch.jump1);
  mrg32k3a_host_power(mrg32k3a_A2, static_cast<unsigned long long>(static_cast<long long>(np)), mrg32k3a_m2,
                      launch.jump2);
  mrg32k3a_lane_start_states(launch, first, count, v1, v2);
}
#endif  // HWY_ONCE
