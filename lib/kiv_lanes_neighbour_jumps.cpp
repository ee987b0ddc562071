// The neighbour jumps of a launch shape, from the skip-ahead tables with the
// generator's own fold arithmetic.
#include "kiv_lanes_neighbour_jumps.h"

#include <algorithm>

#include "kiv_mrg32k3a.h"

// Builds, for one launch shape, the matrices that carry a generator state from one thread, run of
// threads or block to another. Consecutive powers of A^np come first, and the lane tables are then
// rearrangements of them, so one host power computation per component suffices. The result sits in
// a single static object that a call with another shape rebuilds in place, so the mutex must be
// held from the call until the last use of the returned reference.
std::mutex mrg32k3a_jumps_mutex;

const mrg32k3a_neighbour_jumps& mrg32k3a_jumps_for(int np, int threads) {
  static mrg32k3a_neighbour_jumps jumps;
  if (jumps.np == np && jumps.threads == threads) return jumps;
  const unsigned int* tables[2] = {mrg32k3a_A1, mrg32k3a_A2};
  const unsigned int moduli[2] = {mrg32k3a_m1, mrg32k3a_m2};
  jumps.padded = (threads + mrg32k3a_max_group_threads - 1) / mrg32k3a_max_group_threads * mrg32k3a_max_group_threads;
  for (int c = 0; c < 2; ++c) {
    std::vector<unsigned int>& powers = jumps.powers[c];
    powers.assign(static_cast<std::size_t>(mrg32k3a_matrix_words) * (threads + 1), 0);
    // Matrices are stored column by column, so words 0, 4 and 8 are the diagonal.
    for (int w = 0; w < mrg32k3a_matrix_words; w += 4) powers[w] = 1;  // A^0
    // With threads = 0 the vector holds only A^0 and has no slot for this power.
    if (threads >= 1) mrg32k3a_host_power(tables[c], static_cast<unsigned long long>(np), moduli[c], &powers[9]);
    // P^i = P P^(i - 1), column by column with the fold arithmetic, for
    // i = 2 .. last.
    const auto powers_of = [c](std::vector<unsigned int>& P, int last) {
      // Entry 1 must be filled beforehand, as it is the factor of every product here.
      for (int i = 2; i <= last; ++i) {
        for (int j = 0; j < 3; ++j) {
          unsigned int* column = &P[mrg32k3a_matrix_words * i + 3 * j];
          // The product overwrites its operand, so the previous power's column is copied first.
          for (int r = 0; r < 3; ++r) column[r] = P[mrg32k3a_matrix_words * (i - 1) + 3 * j + r];
          if (c == 0) {
            mrg32k3a_fold_apply<mrg32k3a_m1, mrg32k3a_fold1>(&P[mrg32k3a_matrix_words], column);
          } else {
            mrg32k3a_fold_apply<mrg32k3a_m2, mrg32k3a_fold2>(&P[mrg32k3a_matrix_words], column);
          }
        }
      }
    };
    powers_of(powers, threads);  // A^(np i)
    jumps.lane_words[c].assign(static_cast<std::size_t>(mrg32k3a_matrix_words) * jumps.padded, 0);
    for (int w = 0; w < mrg32k3a_matrix_words; ++w) {
      for (int i = 0; i < threads; ++i) {
        // Word w of neighbouring threads becomes contiguous, widened to 64 bits; the padding past
        // `threads` stays zero.
        jumps.lane_words[c][static_cast<std::size_t>(w) * jumps.padded + i] = powers[mrg32k3a_matrix_words * i + w];
      }
    }
    // Lanes past the last run start at the block's end: states that nothing stores.
    jumps.run_words[c].assign(
        static_cast<std::size_t>(mrg32k3a_run_group_sizes) * mrg32k3a_matrix_words * mrg32k3a_max_group_threads, 0);
    for (int g = 1; g <= mrg32k3a_run_group_sizes; ++g) {
      const int group_threads = 1 << g;
      const int run = (threads + group_threads - 1) / group_threads;
      for (int w = 0; w < mrg32k3a_matrix_words; ++w) {
        for (int i = 0; i < group_threads; ++i) {
          // For threads = 10 and G = 8, run is 2: lanes 0 to 4 start at threads 0, 2, 4, 6, 8, and
          // lanes 5 to 7 are clamped to 10, the last power held.
          jumps.run_words[c][mrg32k3a_neighbour_jumps::run_word(group_threads, w) + i] =
              powers[mrg32k3a_matrix_words * std::min(i * run, threads) + w];
        }
      }
    }
    std::vector<unsigned int>& block_powers = jumps.block_powers[c];
    block_powers.assign(static_cast<std::size_t>(mrg32k3a_matrix_words) * (mrg32k3a_max_group_threads + 1), 0);
    for (int w = 0; w < mrg32k3a_matrix_words; ++w) {
      block_powers[w] = powers[w];
      // The last thread power, A^(np threads), is the base for the block powers.
      block_powers[mrg32k3a_matrix_words + w] = powers[mrg32k3a_matrix_words * threads + w];
    }
    powers_of(block_powers, mrg32k3a_max_group_threads);  // A^(np threads i)
    jumps.block_words[c].assign(static_cast<std::size_t>(mrg32k3a_matrix_words) * mrg32k3a_max_group_threads, 0);
    for (int w = 0; w < mrg32k3a_matrix_words; ++w) {
      for (int i = 0; i < mrg32k3a_max_group_threads; ++i) {
        jumps.block_words[c][w * mrg32k3a_max_group_threads + i] = block_powers[mrg32k3a_matrix_words * i + w];
      }
    }
  }
  jumps.np = np;
  jumps.threads = threads;
  return jumps;
}
