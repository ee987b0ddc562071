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

template <distribution_types D, typename T>
void staged_block(const mrg32k3a_lane_launch& launch, unsigned long long block, const unsigned int* start1,
                  const unsigned int* start2) {
  T* const out = static_cast<T*>(launch.out);
  const unsigned int B = blockDim.x;
  const unsigned int np = static_cast<unsigned int>(launch.np);
  const int chunks = launch.np / staged_chunk;
  constexpr int lanes = lanes_per_vector();
  lane_group group;
  HWY_ALIGN T tile[staged_chunk][max_group_threads];
  const auto to_tile = [](auto x, T* to) { hn::StoreU(x, hn::DFromV<decltype(x)>(), to); };
  for (unsigned int t0 = 0; t0 < B; t0 += static_cast<unsigned int>(threads_per_group())) {
    // A thread whose elements all lie at or beyond N writes nothing; later
    // threads of the block neither.
    if (static_cast<long long>(mrg32k3a_element<true>(np, B, block, t0, 0)) >= launch.N) return;
    const int threads = threads_from(B, t0);
    load_threads(launch, start1, start2, static_cast<int>(t0), group);
    for (int chunk = 0; chunk < chunks; ++chunk) {
      // A chunk's values as a phase: its steps, then its transforms.
      if constexpr (D == UNIFORM) {
        steps(group.v1, group.v2, staged_chunk, [&](int r, int v, state_vector outputs) {
          to_tile(mrg32k3a_to_uniform<step_lanes, T>(outputs), tile[r] + v * lanes);
        });
      } else {
        transform_phase<D, T>(group, staged_chunk, [&](int r) { return tile[r]; }, to_tile);
      }
      for (int i = 0; i < threads; ++i) {
        const auto element = static_cast<long long>(mrg32k3a_element<true>(
            np, B, block, t0 + static_cast<unsigned int>(i), static_cast<unsigned int>(chunk * staged_chunk)));
        const long long inside = std::clamp<long long>(launch.N - element, 0, staged_chunk);
        for (int r = 0; r < inside; ++r) out[element + r] = tile[r][i];
      }
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#endif  // KIV_LANES_STAGED_INL_H_
