// The staged-layout lane kernel: 64 threads a block, a lane group of
// threads at a time, in chunks of 16 iterations.
//
// Per-target code: kiv_gpu_rng_lanes.cpp includes it once for each
// instruction set that Highway compiles, inside that set's namespace.

// Per-target include guard.
#if defined(KIV_LANES_STAGED_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KIV_LANES_STAGED_INL_H_
#undef KIV_LANES_STAGED_INL_H_
#else
#define KIV_LANES_STAGED_INL_H_
#endif

#include <algorithm>

#include <hwy/highway.h>

#include "kiv_lanes_jumps-inl.h"
#include "kiv_lanes_launch.h"
#include "kiv_lanes_values-inl.h"
#include "kiv_lanes_words-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Staged layout, 64 threads a block: iteration k of thread gid goes to
// element np*gid + k if that is below N, for the iterations of whole chunks
// of 16.
constexpr int staged_chunk = 16;
// Chunks a thread makes before it stores them: a run of 64 values, whose
// 8 or 4 lines, written together, went 20 % faster than single chunks' (one
// core, doubles in memory).
constexpr int run_chunks = 4;
constexpr int run_rows = run_chunks * staged_chunk;

// A run's tile, iteration r of lane group thread i at tile[r][i], to
// thread i's `rows` elements from to + i np, rows a multiple of 4. Four lanes a
// vector (AVX2, and floats beside its doubles) go through the registers, four
// iterations at a time turned into four threads' runs; other widths go
// element by element.
template <typename T>
HWY_INLINE void store_by_threads(const T (&tile)[run_rows][max_group_threads], int rows, T* to, unsigned int np) {
#if HWY_TARGET != HWY_SCALAR  // which has no shuffles, and one lane
  constexpr int lanes = lanes_per_vector();
  const float_or_double_tag<T> reals;
  if constexpr (lanes == 4 && hn::MaxLanes(reals) == 4) {
    for (int v = 0; v < vectors; ++v) {
      for (int r = 0; r < rows; r += 4) {
        const auto a = hn::Load(reals, tile[r] + v * lanes);
        const auto b = hn::Load(reals, tile[r + 1] + v * lanes);
        const auto c = hn::Load(reals, tile[r + 2] + v * lanes);
        const auto d = hn::Load(reals, tile[r + 3] + v * lanes);
        hn::Vec<decltype(reals)> runs[4];
        if constexpr (sizeof(T) == sizeof(double)) {
          // Two blocks of two doubles: pairs within the blocks, then blocks.
          const auto ab_even = hn::InterleaveLower(reals, a, b);  // a0 b0 a2 b2
          const auto ab_odd = hn::InterleaveUpper(reals, a, b);   // a1 b1 a3 b3
          const auto cd_even = hn::InterleaveLower(reals, c, d);
          const auto cd_odd = hn::InterleaveUpper(reals, c, d);
          runs[0] = hn::ConcatLowerLower(reals, cd_even, ab_even);
          runs[1] = hn::ConcatLowerLower(reals, cd_odd, ab_odd);
          runs[2] = hn::ConcatUpperUpper(reals, cd_even, ab_even);
          runs[3] = hn::ConcatUpperUpper(reals, cd_odd, ab_odd);
        } else {
          // One block of four floats: pairs of floats, then pairs of pairs.
          const hn::Repartition<std::uint64_t, decltype(reals)> pairs;
          const auto ab_low = hn::BitCast(pairs, hn::InterleaveLower(reals, a, b));  // a0 b0 a1 b1
          const auto ab_high = hn::BitCast(pairs, hn::InterleaveUpper(reals, a, b));  // a2 b2 a3 b3
          const auto cd_low = hn::BitCast(pairs, hn::InterleaveLower(reals, c, d));
          const auto cd_high = hn::BitCast(pairs, hn::InterleaveUpper(reals, c, d));
          runs[0] = hn::BitCast(reals, hn::InterleaveLower(pairs, ab_low, cd_low));
          runs[1] = hn::BitCast(reals, hn::InterleaveUpper(pairs, ab_low, cd_low));
          runs[2] = hn::BitCast(reals, hn::InterleaveLower(pairs, ab_high, cd_high));
          runs[3] = hn::BitCast(reals, hn::InterleaveUpper(pairs, ab_high, cd_high));
        }
        for (int i = 0; i < 4; ++i) hn::StoreU(runs[i], reals, to + static_cast<std::size_t>(v * lanes + i) * np + r);
      }
    }
    return;
  }
#endif
  {
    for (int i = 0; i < threads_per_group(); ++i) {
      for (int r = 0; r < rows; ++r) to[static_cast<std::size_t>(i) * np + r] = tile[r][i];
    }
  }
}

template <distribution_types D, typename T>
void staged_block(const mrg32k3a_lane_launch& launch, unsigned long long block, const unsigned int* start1,
                  const unsigned int* start2) {
  T* const out = static_cast<T*>(launch.out);
  const unsigned int B = blockDim.x;
  const unsigned int np = static_cast<unsigned int>(launch.np);
  const int chunks = launch.np / staged_chunk;
  constexpr int lanes = lanes_per_vector();
  lane_group group;
  HWY_ALIGN T tile[run_rows][max_group_threads];
  const auto to_tile = [](auto x, T* to) { hn::StoreU(x, hn::DFromV<decltype(x)>(), to); };
  for (unsigned int t0 = 0; t0 < B; t0 += static_cast<unsigned int>(threads_per_group())) {
    // A thread whose elements all lie at or beyond N writes nothing; later
    // threads of the block neither.
    if (static_cast<long long>(mrg32k3a_element<true>(np, B, block, t0, 0)) >= launch.N) return;
    const int threads = threads_from(B, t0);
    load_threads(launch, start1, start2, static_cast<int>(t0), group);
    for (int chunk = 0; chunk < chunks; chunk += run_chunks) {
      const int rows = std::min(run_chunks, chunks - chunk) * staged_chunk;
      // Each chunk's values as a phase: its steps, then its transforms.
      for (int at = 0; at < rows; at += staged_chunk) {
        if constexpr (D == UNIFORM) {
          steps(group.v1, group.v2, staged_chunk, [&](int r, int v, state_vector outputs) {
            to_tile(mrg32k3a_to_uniform<step_lanes, T>(outputs), tile[at + r] + v * lanes);
          });
        } else {
          transform_phase<D, T>(group, staged_chunk,
                                [&](int r, int v, auto x) { to_tile(x, tile[at + r] + v * lanes); });
        }
      }
      const auto first = static_cast<long long>(
          mrg32k3a_element<true>(np, B, block, t0, static_cast<unsigned int>(chunk * staged_chunk)));
      if (threads == threads_per_group() && first + (threads - 1ll) * np + rows <= launch.N) {
        store_by_threads(tile, rows, out + first, np);
        continue;
      }
      for (int i = 0; i < threads; ++i) {
        const long long element = first + 1ll * i * np;
        const long long inside = std::clamp<long long>(launch.N - element, 0, rows);
        for (int r = 0; r < inside; ++r) out[element + r] = tile[r][i];
      }
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#endif  // KIV_LANES_STAGED_INL_H_
