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

// Stores of vector v's values of iteration i to row(i) + v lanes. Floats
// fill half a vector of the lanes: two neighbouring vectors' go together as
// one whole vector, so that a streaming store writes half a line, not a
// quarter (on 15 cores of an AMD EPYC with AVX2, uniform floats 1.3 to 1.4
// times as fast; one core's cached stores the same).
template <typename T, class Store, class Row>
HWY_INLINE auto row_store(Store store, Row row) {
  constexpr int lanes = lanes_per_vector();
#if HWY_TARGET != HWY_SCALAR
  if constexpr (sizeof(T) == sizeof(float) && vectors % 2 == 0) {
    struct pairs {
      Store store;
      Row row;
      float_vector held[2];  // an even vector's values, by the parity of their iteration
      HWY_INLINE void operator()(int i, int v, float_vector x) {
        if (v % 2 == 0) {
          held[i % 2] = x;
        } else {
          store(hn::Combine(hn::ScalableTag<float>(), x, held[i % 2]), row(i) + (v - 1) * lanes);
        }
      }
    };
    return pairs{store, row, {}};
  } else
#endif
  {
    return [store, row](int i, int v, auto x) { store(x, row(i) + v * lanes); };
  }
}

// Direct layout: iteration k of thread t of block b goes to b*B*np + k*B + t.
// Threads `first` to `last` - 1 of the block.
template <distribution_types D, typename T>
void direct_block(const mrg32k3a_lane_launch& launch, unsigned long long block, const unsigned int* start1,
                  const unsigned int* start2, unsigned int first, unsigned int last) {
  T* const out = static_cast<T*>(launch.out);
  const unsigned int B = blockDim.x;
  const unsigned int np = static_cast<unsigned int>(launch.np);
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
      const auto row = [&](int i) { return rows + static_cast<std::size_t>(k + static_cast<unsigned int>(i)) * B; };
      if constexpr (D == UNIFORM) {
        with_store(launch.stream, [&](auto store) {
          auto to_row = row_store<T>(store, row);
          steps(group.v1, group.v2, static_cast<int>(np), [&](int i, int v, state_vector outputs) {
            to_row(i, v, mrg32k3a_to_uniform<step_lanes, T>(outputs));
          });
        });
        k = np;
      } else {
        for (; k + phase_steps <= np; k += phase_steps) {
          with_store(launch.stream,
                     [&](auto store) { transform_phase<D, T>(group, phase_steps, row_store<T>(store, row)); });
        }
        // The rest in a shorter phase, but for a normal pair's last odd iteration.
        const auto rest = static_cast<int>(D == NORMAL ? (np - k) / 2 * 2 : np - k);
        if (rest > 0) {
          with_store(launch.stream, [&](auto store) { transform_phase<D, T>(group, rest, row_store<T>(store, row)); });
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
