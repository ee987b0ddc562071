// The direct-layout lane kernel: parts of a block, a lane group of threads
// at a time.
//
// Per-target code: kiv_gpu_rng_lanes.cpp includes it once for each
// instruction set that Highway compiles, inside that set's namespace.

// Per-target include guard.
#if defined(KIV_LANES_DIRECT_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KIV_LANES_DIRECT_INL_H_
#undef KIV_LANES_DIRECT_INL_H_
#else
#define KIV_LANES_DIRECT_INL_H_
#endif

#include <hwy/highway.h>

#include "kiv_lanes_jumps-inl.h"
#include "kiv_lanes_launch.h"
#include "kiv_lanes_stores-inl.h"
#include "kiv_lanes_values-inl.h"
#include "kiv_lanes_words-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Direct layout: iteration k of thread t of block b goes to b*B*np + k*B + t.
// Threads `first` to `last` - 1 of the block.
template <distribution_types D, typename T>
void direct_block(const mrg32k3a_lane_launch& launch, unsigned long long block, const unsigned int* start1,
                  const unsigned int* start2, unsigned int first, unsigned int last) {
  T* const out = static_cast<T*>(launch.out);
  const unsigned int B = blockDim.x;
  const unsigned int np = static_cast<unsigned int>(launch.np);
  constexpr int lanes = lanes_per_vector();
  lane_group group;
  HWY_ALIGN T values[max_group_threads];
  T spare[max_group_threads] = {};
  for (unsigned int t0 = first; t0 < last; t0 += static_cast<unsigned int>(threads_per_group())) {
    const int threads = threads_from(B, t0);
    load_threads(launch, start1, start2, static_cast<int>(t0), group);
    T* const rows = out + mrg32k3a_element<false>(np, B, block, t0, 0);  // iteration k's at rows + k B
    if (threads == threads_per_group()) {
      // A full group stores its vectors straight to the result; a normal
      // pair's cosine member goes straight to the next iteration's row.
      unsigned int k = 0;
      if constexpr (D == UNIFORM) {
        with_store(launch.stream, [&](auto store) {
          steps(group.v1, group.v2, static_cast<int>(np), [&](int i, int v, state_vector outputs) {
            T* const row = rows + static_cast<std::size_t>(i) * B;
            store(mrg32k3a_to_uniform<step_lanes, T>(outputs), row + v * lanes);
          });
        });
        k = np;
      } else {
        const auto row = [&](int i) { return rows + static_cast<std::size_t>(k + static_cast<unsigned int>(i)) * B; };
        for (; k + phase_steps <= np; k += phase_steps) {
          with_store(launch.stream, [&](auto store) { transform_phase<D, T>(group, phase_steps, row, store); });
        }
        // The rest in a shorter phase, but for a normal pair's last odd iteration.
        const auto rest = static_cast<int>(D == NORMAL ? (np - k) / 2 * 2 : np - k);
        if (rest > 0) {
          with_store(launch.stream, [&](auto store) { transform_phase<D, T>(group, rest, row, store); });
          k += static_cast<unsigned int>(rest);
        }
      }
      if (k < np) {  // a normal pair's last odd iteration: its cosine member goes unused
        draw_group<D, T>(group, static_cast<int>(k), rows + static_cast<std::size_t>(k) * B, spare);
      }
      continue;
    }
    for (unsigned int k = 0; k < np; ++k) {
      draw_group<D, T>(group, static_cast<int>(k), values, spare);
      T* const to = rows + static_cast<std::size_t>(k) * B;
      for (int i = 0; i < threads; ++i) to[i] = values[i];
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#endif  // KIV_LANES_DIRECT_INL_H_
