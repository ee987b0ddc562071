// The skip-ahead tables, built by the compiler from the generator's
// constants, and the host's advance of a start state by any count of steps.
#pragma once

#include "kiv_mrg32k3a_host.h"

constexpr int mrg32k3a_table_matrices = 148;
constexpr int mrg32k3a_table_words = mrg32k3a_table_matrices * mrg32k3a_matrix_words;  // 1332

struct mrg32k3a_table {
  unsigned int words[mrg32k3a_table_words];
};

// Position g holds A^(d 8^g) for d = 1..7, each position's first matrix
// times the previous one. The product at b + 63 is digit value 1 of the next
// position (matrix 147 at g = 20: A^(2^63)).
constexpr mrg32k3a_table mrg32k3a_build_table(const unsigned int (&step)[mrg32k3a_matrix_words], unsigned int m) {
  mrg32k3a_table table{};
  for (int w = 0; w < mrg32k3a_matrix_words; ++w) table.words[w] = step[w];
  for (int g = 0; g < mrg32k3a_seed_positions; ++g) {
    const int b = mrg32k3a_position_words * g;
    for (int k = 1; k <= mrg32k3a_digit_values; ++k) {
      const int w = b + mrg32k3a_matrix_words * k;
      mrg32k3a_host_matrix_product(table.words + b, table.words + w - mrg32k3a_matrix_words, table.words + w, m);
    }
  }
  return table;
}

inline constexpr mrg32k3a_table mrg32k3a_table1 = mrg32k3a_build_table(mrg32k3a_step1, mrg32k3a_m1);
inline constexpr mrg32k3a_table mrg32k3a_table2 = mrg32k3a_build_table(mrg32k3a_step2, mrg32k3a_m2);

// Advances both seed vectors by `steps`: one table matrix per non-zero
// base-8 digit, lowest first, and matrix 147 for bit 63.
inline void mrg32k3a_host_advance(unsigned int* v1, unsigned int* v2, unsigned long long steps) {
  for (int g = 0; steps != 0; ++g, steps >>= 3) {
    const int d = static_cast<int>(steps & 7u);
    if (d != 0) {
      const int k = mrg32k3a_position_words * g + mrg32k3a_matrix_words * (d - 1);
      mrg32k3a_host_apply(mrg32k3a_table1.words + k, v1, mrg32k3a_m1);
      mrg32k3a_host_apply(mrg32k3a_table2.words + k, v2, mrg32k3a_m2);
    }
  }
}
