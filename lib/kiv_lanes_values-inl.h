// The values of the three distributions from a lane group's combined
// outputs: one loop iteration at a time, or in phases whose steps come first
// and whose transforms overlap after.
//
// Per-target code: kiv_gpu_rng_lanes.cpp includes it once for each
// instruction set that Highway compiles, inside that set's namespace.

// Per-target include guard.
#if defined(KIV_LANES_VALUES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KIV_LANES_VALUES_INL_H_
#undef KIV_LANES_VALUES_INL_H_
#else
#define KIV_LANES_VALUES_INL_H_
#endif

#include <algorithm>
#include <cstdint>

#include <hwy/highway.h>

#include "kiv_lanes_words-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The np values of a group of threads from their combined outputs,
// outputs(k, v) those of value k of vector v's threads, to store(k, v,
// values).
template <distribution_types D, typename T, class Outputs, class Store>
HWY_INLINE void position_values(int np, Outputs&& outputs, Store&& store) {
  for (int k = 0; k < np; k += D == NORMAL ? 2 : 1) {
    // AVX-512's two vectors one at a time, which keeps their transforms in
    // the registers; the other targets' four unrolled, which made normal
    // doubles 12 % faster on AVX2 and nothing slower.
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
#pragma GCC unroll 1
#else
#pragma GCC unroll 4
#endif
    for (int v = 0; v < vectors; ++v) {
      if constexpr (D == UNIFORM) {
        store(k, v, mrg32k3a_to_uniform<step_lanes, T>(outputs(k, v)));
      } else if constexpr (D == EXPONENTIAL) {
        store(k, v, mrg32k3a_exponential<step_lanes, T>(outputs(k, v)));
      } else {
        static_assert(D == NORMAL, "unknown distribution");
        const auto log_u1 = mrg32k3a_exponential<step_lanes, T>(outputs(k, v));
        auto cosine = log_u1;
        const auto sine =
            mrg32k3a_polar<step_lanes, T>(log_u1, mrg32k3a_angle<step_lanes, T>(outputs(k + 1, v)), cosine);
        store(k, v, sine);
        if (k + 1 < np) store(k + 1, v, cosine);  // a last pair of odd np drops its cosine
      }
    }
  }
}

// One iteration of each thread's loop, as mrg32k3a_draw makes it, for
// every lane of the group: lane i's value to values[i]. `iteration` is the
// threads' loop count: a normal pair is drawn at even counts, its cosine
// member held in `spare` for the next.
template <distribution_types D, typename T>
HWY_INLINE void draw_group(lane_group& group, int iteration, T* values, T* spare) {
  constexpr int lanes = lanes_per_vector();
  const float_or_double_tag<T> reals;
  if (D == NORMAL && iteration % 2 == 1) {
    for (int v = 0; v < vectors; ++v) hn::StoreU(hn::LoadU(reals, spare + v * lanes), reals, values + v * lanes);
    return;
  }
  // The steps of all vectors of the group first, so that their independent
  // chains of operations overlap.
  constexpr int draws = D == NORMAL ? 2 : 1;
  state_vector z[draws][vectors];
  for (int v = 0; v < vectors; ++v) {
    for (int k = 0; k < draws; ++k) z[k][v] = step(group.v1[v], group.v2[v]);
  }
  position_values<D, T>(
      draws, [&](int k, int v) { return z[k][v]; },
      [&](int k, int v, auto x) { hn::StoreU(x, reals, (k == 0 ? values : spare) + v * lanes); });
}

// The next `count` iterations of a full group's threads, at most
// phase_steps of them (for normal values an even number), iteration k of
// vector v's threads to store(k, v, values). The combined outputs of all those steps come first and their
// transforms after: the transforms of different steps depend on each other in
// nothing, so that their long chains of operations overlap.
// Even, so that a normal pair does not straddle two phases, and a multiple
// of 3, so that the steps end with the state words where they began (with 16,
// GCC 12 keeps fewer of them in registers: 14 % slower).
constexpr int phase_steps = 18;

template <distribution_types D, typename T, class Store>
HWY_INLINE void transform_phase(lane_group& group, int count, Store store) {
  constexpr int lanes = lanes_per_vector();
  HWY_ALIGN output_word z[phase_steps][max_group_threads];
  state_vector v1[vectors][3];
  state_vector v2[vectors][3];
  std::copy(&group.v1[0][0], &group.v1[0][0] + vectors * 3, &v1[0][0]);
  std::copy(&group.v2[0][0], &group.v2[0][0] + vectors * 3, &v2[0][0]);
  steps(v1, v2, count, [&](int k, int v, state_vector outputs) {
    hn::Store(outputs, output_tag(), z[k] + v * lanes);
  });
  std::copy(&v1[0][0], &v1[0][0] + vectors * 3, &group.v1[0][0]);
  std::copy(&v2[0][0], &v2[0][0] + vectors * 3, &group.v2[0][0]);
  position_values<D, T>(
      count, [&](int k, int v) { return hn::Load(output_tag(), z[k] + v * lanes); },
      store);
}

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#endif  // KIV_LANES_VALUES_INL_H_
