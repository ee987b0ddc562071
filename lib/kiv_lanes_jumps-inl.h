// The start states of the lane kernels' threads: a lane group's lanes
// from one thread's state by the neighbour jumps, and one block's start from
// the block before it.
//
// Per-target code: kiv_gpu_rng_lanes.cpp includes it once for each
// instruction set that Highway compiles, inside that set's namespace.

// Per-target include guard.
#if defined(KIV_LANES_JUMPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KIV_LANES_JUMPS_INL_H_
#undef KIV_LANES_JUMPS_INL_H_
#else
#define KIV_LANES_JUMPS_INL_H_
#endif

#include <hwy/highway.h>

#include "kiv_lanes_launch.h"
#include "kiv_lanes_neighbour_jumps.h"
#include "kiv_lanes_words-inl.h"

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Both components' jumps, applied to both components' words.
template <class L>
HWY_INLINE void apply_jumps(const typename L::word* A1, const typename L::word* A2, typename L::word* v1,
                            typename L::word* v2) {
  mrg32k3a_fold_apply<mrg32k3a_m1, mrg32k3a_fold1, L>(A1, v1);
  mrg32k3a_fold_apply<mrg32k3a_m2, mrg32k3a_fold2, L>(A2, v2);
}

// A block's thread-0 state s1, s2 moved on to the next block's.
HWY_INLINE void to_next_block(const mrg32k3a_neighbour_jumps& jumps, unsigned int* s1, unsigned int* s2) {
  apply_jumps<mrg32k3a_scalar>(jumps.power(0, jumps.threads), jumps.power(1, jumps.threads), s1, s2);
}

// The lanes of a group from the state s1, s2, all at once: lane i gets the
// jump whose word w is words(c, w)[i] for component c, times that state.
template <class Words>
HWY_INLINE void load_group(const unsigned int* s1, const unsigned int* s2, Words words, lane_group& group) {
  constexpr int lanes = lanes_per_vector();
  for (int v = 0; v < vectors; ++v) {
    lane_vector A[2][mrg32k3a_matrix_words];
    for (int c = 0; c < 2; ++c) {
      for (int w = 0; w < mrg32k3a_matrix_words; ++w) A[c][w] = hn::LoadU(lane_tag(), words(c, w) + v * lanes);
    }
    lane_vector w1[3];
    lane_vector w2[3];
    for (int w = 0; w < 3; ++w) {
      w1[w] = mrg32k3a_vector::set(s1[w]);
      w2[w] = mrg32k3a_vector::set(s2[w]);
    }
    apply_jumps<mrg32k3a_vector>(A[0], A[1], w1, w2);
    for (int w = 0; w < 3; ++w) {
      group.v1[v][w] = to_state(w1[w]);
      group.v2[v][w] = to_state(w2[w]);
    }
  }
}

// The lanes of a group of a block whose thread 0 has the state s1, s2: lane
// i at thread first + i. Lanes past the block's threads get states that
// nothing stores.
void load_threads(const mrg32k3a_lane_launch& launch, const unsigned int* s1, const unsigned int* s2, int first,
                  lane_group& group) {
  const mrg32k3a_neighbour_jumps& jumps = *launch.jumps;
  load_group(s1, s2, [&](int c, int w) { return jumps.words(c, w, first); }, group);
}

// The start states that the kernels give threads first .. first + count - 1.
void StartStates(const mrg32k3a_lane_launch& launch, unsigned int first, int count, unsigned int (*v1)[3],
                 unsigned int (*v2)[3]) {
  constexpr int lanes = lanes_per_vector();
  constexpr int group_threads = threads_per_group();
  unsigned int s1[3];
  unsigned int s2[3];
  mrg32k3a_position(launch.np, first, s1, s2);
  lane_group group;
  HWY_ALIGN std::uint64_t words[max_group_threads];
  for (int t0 = 0; t0 < count; t0 += group_threads) {
    load_threads(launch, s1, s2, t0, group);
    for (int w = 0; w < 3; ++w) {
      for (int c = 0; c < 2; ++c) {
        for (int v = 0; v < vectors; ++v) hn::Store(state_words((c == 0 ? group.v1 : group.v2)[v][w]), lane_tag(), words + v * lanes);
        for (int i = 0; i < group_threads && t0 + i < count; ++i) {
          (c == 0 ? v1 : v2)[t0 + i][w] = static_cast<unsigned int>(words[i]);
        }
      }
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#endif  // KIV_LANES_JUMPS_INL_H_
