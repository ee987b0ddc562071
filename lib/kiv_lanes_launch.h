// What the CPU build's lane kernels know of a launch, and the bounds of
// the shapes they take: shared by the per-target kernels and the code that
// launches them.
#pragma once

struct mrg32k3a_neighbour_jumps;

// The most threads a block can have.
constexpr int mrg32k3a_max_block_threads = 1024;

// A bound on the threads of a lane group: its vectors of at most 8 lanes
// (AVX-512) each.
constexpr int mrg32k3a_max_group_threads = 32;

// Direct layout with few values per thread: whole blocks at once, by
// sequence positions (kiv_lanes_by_positions-inl.h).
constexpr int mrg32k3a_by_positions_max_np = 8;
constexpr int mrg32k3a_by_positions_max = 4096;  // positions of a block

inline bool mrg32k3a_by_positions(int np, unsigned int threads) {
  return np <= mrg32k3a_by_positions_max_np && 1ll * np * threads <= mrg32k3a_by_positions_max;
}

// Direct layout with more values per thread: blocks in parts of this many
// threads, so that the workers share out a few large blocks evenly (256
// blocks on 15 workers would otherwise leave them waiting for the 18th
// block of one of them). A multiple of every lane group's threads.
constexpr unsigned int mrg32k3a_part_threads = 16;

// What a lane kernel needs of its launch.
struct mrg32k3a_lane_launch {
  int np;              // values per thread
  long long N;         // staged layout: elements written are those below N
  void* out;
  const mrg32k3a_neighbour_jumps* jumps;
  bool stream;         // direct layout: the result goes past the caches (kiv_lanes_stream_bytes)
  bool by_positions;   // direct layout, few values per thread (mrg32k3a_by_positions)
  unsigned int parts;  // parts per block
};
