// The direct-layout lane kernel for few values per thread: whole blocks,
// by sequence positions.
//
// Per-target code: kiv_gpu_rng_lanes.cpp includes it once for each
// instruction set that Highway compiles, inside that set's namespace.

// Per-target include guard.
#if defined(KIV_LANES_BY_POSITIONS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KIV_LANES_BY_POSITIONS_INL_H_
#undef KIV_LANES_BY_POSITIONS_INL_H_
#else
#define KIV_LANES_BY_POSITIONS_INL_H_
#endif

#include <algorithm>
#include <cstdint>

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

// Direct layout with few values per thread. The np B values of a block are
// np B consecutive sequence positions (thread t's value k is position
// np t + k), so lanes take runs of consecutive positions from a single start
// state, rather than every thread needing its own, and the values are formed
// thread by thread from the combined outputs afterwards. A run of blocks goes
// in rounds of a whole block a lane; what is left of it, fewer blocks than a
// group has lanes, goes block by block, the lanes taking parts of a block.

// Combined outputs of a block's positions, and of the one after them: the
// angle of a last pair when np is odd. Whole-block lanes store them block
// after block; the last lanes' runs within a block may reach past them, by
// less than a run for each lane.
constexpr int by_positions_outputs = mrg32k3a_by_positions_max + max_group_threads * mrg32k3a_by_positions_max_np + 1;

inline int block_outputs(const mrg32k3a_lane_launch& launch) { return launch.np * static_cast<int>(blockDim.x) + 1; }

// Whether a round's outputs fit in by_positions_outputs.
inline bool whole_block_lanes(const mrg32k3a_lane_launch& launch) {
  return threads_per_group() * block_outputs(launch) <= by_positions_outputs;
}

// The `count` steps of every lane of the group to z, lane i's at
// z[i run + step].
HWY_INLINE void lane_runs(lane_group& group, int count, int run, output_word* z) {
  constexpr int lanes = lanes_per_vector();
  HWY_ALIGN output_word outputs[max_group_threads] = {};
  steps(group.v1, group.v2, count, [&](int step, int v, state_vector at_step) {
    hn::Store(at_step, output_tag(), outputs);
    for (int i = 0; i < lanes; ++i) z[(v * lanes + i) * run + step] = outputs[i];
  });
}

// The outputs of the block whose thread 0 has the state s1, s2.
void block_positions(const mrg32k3a_lane_launch& launch, const unsigned int* s1, const unsigned int* s2,
                     output_word* z) {
  constexpr int group_threads = threads_per_group();
  const int run_threads = (static_cast<int>(blockDim.x) + group_threads - 1) / group_threads;
  const mrg32k3a_neighbour_jumps& jumps = *launch.jumps;
  lane_group group;
  load_group(s1, s2, [&](int c, int w) { return jumps.run_lane_words(c, group_threads, w); }, group);
  const int run = run_threads * launch.np;  // lane i starts at thread i run_threads
  lane_runs(group, run + 1, run, z);
}

// The outputs of a round: as many blocks as a group has lanes, from the one
// whose thread 0 has the state s1, s2 on, block i's at z + i block_outputs().
void round_positions(const mrg32k3a_lane_launch& launch, const unsigned int* s1, const unsigned int* s2,
                     output_word* z) {
  const mrg32k3a_neighbour_jumps& jumps = *launch.jumps;
  lane_group group;
  load_group(s1, s2, [&](int c, int w) { return jumps.block_lane_words(c, w); }, group);
  lane_runs(group, block_outputs(launch), block_outputs(launch), z);
}

// The values of a block from its positions' outputs z.
template <distribution_types D, typename T>
void block_values(const mrg32k3a_lane_launch& launch, unsigned long long block, const output_word* z) {
  T* const out = static_cast<T*>(launch.out);
  const int B = static_cast<int>(blockDim.x);
  const int np = launch.np;
  constexpr int lanes = lanes_per_vector();
  constexpr int group_threads = threads_per_group();
  // Thread t's value k from position np t + k, a group of threads at a time.
  T* const first = out + mrg32k3a_element<false>(static_cast<unsigned int>(np), blockDim.x, block, 0, 0);
  const auto to = [&](int k, int t0) {
    return first + (k * B + t0);
  };
  const hn::RebindToSigned<lane_tag> indices;
  const auto lane_offsets = hn::Mul(hn::Iota(indices, 0), hn::Set(indices, np));  // np i for lane i
  const int full_threads = B / group_threads * group_threads;
  with_store(launch.stream, [&](auto store_values) {
    for (int t0 = 0; t0 < full_threads; t0 += group_threads) {
      position_values<D, T>(
          np,
          [&](int k, int v) {
            if (np == 1) return hn::LoadU(output_tag(), z + t0 + v * lanes + k);
            return hn::GatherIndex(output_tag(), z, hn::Add(lane_offsets, hn::Set(indices, np * (t0 + v * lanes) + k)));
          },
          [&](int k, int v, auto x) { store_values(x, to(k, t0) + v * lanes); });
    }
  });
  if (full_threads == B) return;
  // The last, partial group: its lanes past the block's last thread repeat
  // it, and its values go through a buffer.
  HWY_ALIGN T values[mrg32k3a_by_positions_max_np][max_group_threads];
  position_values<D, T>(
      np,
      [&](int k, int v) {
        HWY_ALIGN output_word at[HWY_MAX_BYTES / sizeof(output_word)] = {};
        for (int i = 0; i < lanes; ++i) at[i] = z[np * std::min(full_threads + v * lanes + i, B - 1) + k];
        return hn::Load(output_tag(), at);
      },
      [&](int k, int v, auto x) { hn::Store(x, hn::DFromV<decltype(x)>(), values[k] + v * lanes); });
  const int rest = B - full_threads;  // the partial group's threads
  for (int k = 0; k < np; ++k) std::copy(values[k], values[k] + rest, to(k, full_threads));
}

// Blocks block .. block + count - 1 of a run, the first one's thread 0 at
// the state s1, s2.
template <distribution_types D, typename T>
void by_positions_blocks(const mrg32k3a_lane_launch& launch, unsigned long long block, unsigned long long count,
                         unsigned int* s1, unsigned int* s2) {
  constexpr int group_threads = threads_per_group();
  const mrg32k3a_neighbour_jumps& jumps = *launch.jumps;
  HWY_ALIGN output_word z[by_positions_outputs];
  for (const unsigned long long last = block + count; block < last;) {
    if (last - block >= group_threads && whole_block_lanes(launch)) {
      round_positions(launch, s1, s2, z);
      for (int i = 0; i < group_threads; ++i) block_values<D, T>(launch, block + i, z + i * block_outputs(launch));
      block += group_threads;
      if (block < last) {
        apply_jumps<mrg32k3a_scalar>(jumps.block_power(0, group_threads), jumps.block_power(1, group_threads), s1, s2);
      }
    } else {
      block_positions(launch, s1, s2, z);
      block_values<D, T>(launch, block, z);
      block += 1;
      if (block < last) to_next_block(jumps, s1, s2);
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#endif  // KIV_LANES_BY_POSITIONS_INL_H_
