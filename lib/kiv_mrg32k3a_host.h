// MRG32k3a's constants and exact host matrix arithmetic, for every piece of
// host code that works with the generator's states: the library's seeding
// and the fronts' stream jumps. No device code, no runtime.
#pragma once

constexpr int mrg32k3a_matrix_words = 9;

// ---------------------------------------------------------------------------
// Generator constants (L'Ecuyer, "Good parameters and implementations for
// combined multiple recursive random number generators", 1999).

constexpr unsigned int mrg32k3a_m1 = 4294967087u;  // 2^32 - 209
constexpr unsigned int mrg32k3a_m2 = 4294944443u;  // 2^32 - 22853
constexpr unsigned int mrg32k3a_fold1 = 209u;      // 2^32 mod m1
constexpr unsigned int mrg32k3a_fold2 = 22853u;    // 2^32 mod m2
constexpr unsigned int mrg32k3a_a12 = 1403580u;    // x1[k] = a12 x1[k-2] - a13 x1[k-3]
constexpr unsigned int mrg32k3a_a13 = 810728u;
constexpr unsigned int mrg32k3a_a21 = 527612u;  // x2[k] = a21 x2[k-1] - a23 x2[k-3]
constexpr unsigned int mrg32k3a_a23 = 1370589u;

// One step as a column-major 3x3 matrix; negative coefficients are stored
// as their residues so that every entry is an unsigned value below m.
constexpr unsigned int mrg32k3a_step1[mrg32k3a_matrix_words] = {
    0, 0, mrg32k3a_m1 - mrg32k3a_a13, 1, 0, mrg32k3a_a12, 0, 1, 0};
constexpr unsigned int mrg32k3a_step2[mrg32k3a_matrix_words] = {
    0, 0, mrg32k3a_m2 - mrg32k3a_a23, 1, 0, 0, 0, 1, mrg32k3a_a21};

// A skip count is read in base 8: 21 digits of 3 bits (bits 0 to 62) and
// bit 63 as a 22nd digit that can only be 1. Digit position g, value d uses
// the matrix A^(d * 8^g) at word 63 g + 9 (d - 1).
constexpr int mrg32k3a_digit_values = 7;
constexpr int mrg32k3a_position_words = mrg32k3a_digit_values * mrg32k3a_matrix_words;  // 63
constexpr int mrg32k3a_seed_positions = 21;

// Uniform scales, fixed by their bit patterns.
constexpr double mrg32k3a_double_scale = 0x1.000000d10000bp-32;  // 0x3DF000000D10000B, nearest to 1/m1
constexpr float mrg32k3a_float_scale = 0x1p-32f;                 // 0x2F800000
// Box-Muller angle scales: 2 pi times the uniform scale, rounded once.
constexpr double mrg32k3a_double_angle = 0x1.921fb68c8eb59p-30;  // 0x3E1921FB68C8EB59
constexpr float mrg32k3a_float_angle = 0x1.921fb6p-30f;          // 0x30C90FDB

// The combined output z (1 to m1) of the uniform double z * double_scale:
// that product times m1 lies within z * 2^-52 of z, so rounding recovers z
// exactly.
inline unsigned int mrg32k3a_combined_output(double uniform) {
  return static_cast<unsigned int>(uniform * static_cast<double>(mrg32k3a_m1) + 0.5);
}

// ---------------------------------------------------------------------------
// Host matrix arithmetic: exact residues by 64-bit remainders.

constexpr unsigned int mrg32k3a_host_dot(const unsigned int* row, int stride, const unsigned int* column,
                                         unsigned int m) {
  unsigned long long sum = 0;  // three residues: below 3 m
  for (int j = 0; j < 3; ++j) sum += (static_cast<unsigned long long>(row[stride * j]) * column[j]) % m;
  return static_cast<unsigned int>(sum % m);
}

constexpr void mrg32k3a_host_matrix_product(const unsigned int* left, const unsigned int* right,
                                            unsigned int* product, unsigned int m) {
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) product[i + 3 * j] = mrg32k3a_host_dot(left + i, 3, right + 3 * j, m);
  }
}

inline void mrg32k3a_host_apply(const unsigned int* matrix, unsigned int* v, unsigned int m) {
  const unsigned int old[3] = {v[0], v[1], v[2]};
  for (int i = 0; i < 3; ++i) v[i] = mrg32k3a_host_dot(matrix + i, 3, old, m);
}

// A^skip from a skip-ahead table: the product of one table matrix per
// non-zero octal digit.
inline void mrg32k3a_host_power(const unsigned int* table, unsigned long long skip, unsigned int m,
                                unsigned int* power) {
  unsigned int result[mrg32k3a_matrix_words] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int g = 0; skip != 0; ++g, skip >>= 3) {
    const int d = static_cast<int>(skip & 7u);
    if (d == 0) continue;
    unsigned int product[mrg32k3a_matrix_words];
    mrg32k3a_host_matrix_product(table + mrg32k3a_position_words * g + mrg32k3a_matrix_words * (d - 1), result,
                                 product, m);
    for (int w = 0; w < mrg32k3a_matrix_words; ++w) result[w] = product[w];
  }
  for (int w = 0; w < mrg32k3a_matrix_words; ++w) power[w] = result[w];
}
