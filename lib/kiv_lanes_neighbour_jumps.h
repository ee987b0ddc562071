// The jumps between the start states of neighbouring threads and blocks of
// a launch shape, built once per shape on the host for the lane kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "kiv_lanes_launch.h"
#include "kiv_mrg32k3a_host.h"

// Jumps between the start states of the threads of a block, which lie np
// steps apart: power(c, i) = A^(np i) of component c for i = 0 .. threads
// (the last one reaches the next block's first thread), and the same powers
// word by word, thread i's matrix word at i, for loading into vectors.
// And for a group of G = 2^g threads (g = 1 .. 4) whose lanes start runs of
// R = ceil(threads / G) threads each, lane i's power A^(np i R) word by word.
// And for lanes that take a whole block each, lane i's A^(np threads i) word
// by word, and those powers themselves up to i = mrg32k3a_max_group_threads:
// the jump from one round of a group's blocks to the next.
constexpr int mrg32k3a_run_group_sizes = 4;

struct mrg32k3a_neighbour_jumps {
  int np = -1;
  int threads = 0;
  int padded = 0;  // threads rounded up to whole lane groups
  std::vector<unsigned int> powers[2];
  std::vector<std::uint64_t> lane_words[2];  // word w of thread i's matrix at w * padded + i
  std::vector<std::uint64_t> run_words[2];   // word w of G's lane i at run_word(G, w) + i
  std::vector<unsigned int> block_powers[2];  // A^(np threads i)
  std::vector<std::uint64_t> block_words[2];  // word w of lane i's matrix at w * mrg32k3a_max_group_threads + i

  const unsigned int* power(int c, int i) const { return powers[c].data() + mrg32k3a_matrix_words * i; }
  const std::uint64_t* words(int c, int w, int i) const { return lane_words[c].data() + w * padded + i; }
  static std::size_t run_word(int group_threads, int w) {
    const int g = __builtin_ctz(static_cast<unsigned int>(group_threads));  // G = 2^g
    return static_cast<std::size_t>((g - 1) * mrg32k3a_matrix_words + w) * mrg32k3a_max_group_threads;
  }
  const std::uint64_t* run_lane_words(int c, int group_threads, int w) const {
    return run_words[c].data() + run_word(group_threads, w);
  }
  const unsigned int* block_power(int c, int i) const { return block_powers[c].data() + mrg32k3a_matrix_words * i; }
  const std::uint64_t* block_lane_words(int c, int w) const {
    return block_words[c].data() + w * mrg32k3a_max_group_threads;
  }
};

// The jumps of the last launch shape (at most some hundred kilobytes), for
// the next launch, which mostly has the same shape. Not thread_local: a
// library with thread-local destructors could not be unloaded. Callers hold
// mrg32k3a_jumps_mutex while they use them.
extern std::mutex mrg32k3a_jumps_mutex;

const mrg32k3a_neighbour_jumps& mrg32k3a_jumps_for(int np, int threads);
