// The CPU build's lane kernels: the same kernels as kiv_gpu_rng_lib.cu, with
// the threads of a block side by side in SIMD lanes, one thread's state per
// 64-bit lane. Highway compiles this file once per instruction set and picks
// the best one the CPU has at run time.
//
// Uniform values are those of the one-thread kernels, bit for bit. Normal and
// exponential values use the logarithm, sine and cosine below instead of the
// C library's: built only of IEEE additions, multiplications, fused
// multiply-adds, divisions and square roots, in a fixed order, they give the
// same bits on every instruction set, within a few units in the last place of
// the C library's values.

// Included again for each instruction set: the part outside it is compiled once.
#ifndef KIV_GPU_RNG_LANES_ONCE
#define KIV_GPU_RNG_LANES_ONCE
#include "kiv_gpu_rng_lanes.h"
#include "kiv_lanes_targets.h"  // before Highway's headers

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "cpu_cuda/lane_blocks.h"
#include "kiv_mrg32k3a.h"

// The most threads a block can have.
constexpr int mrg32k3a_max_block_threads = 1024;

// A bound on the threads of a lane group: its vectors of at most 8 lanes
// (AVX-512) each.
constexpr int mrg32k3a_max_group_threads = 32;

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

// Direct layout with few values per thread: whole blocks at once, by
// sequence positions (by_positions_blocks below).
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
  int N;               // staged layout: elements written are those below N
  void* out;
  const mrg32k3a_neighbour_jumps* jumps;
  bool stream;         // direct layout: the result goes past the caches (kiv_lanes_stream_bytes)
  bool by_positions;   // direct layout, few values per thread (mrg32k3a_by_positions)
  unsigned int parts;  // parts per block
};

// The jumps of the last launch shape (at most some hundred kilobytes), for
// the next launch, which mostly has the same shape. Not thread_local: a
// library with thread-local destructors could not be unloaded. Callers hold
// mrg32k3a_jumps_mutex while they use them.
static std::mutex mrg32k3a_jumps_mutex;

static const mrg32k3a_neighbour_jumps& mrg32k3a_jumps_for(int np, int threads) {
  static mrg32k3a_neighbour_jumps jumps;
  if (jumps.np == np && jumps.threads == threads) return jumps;
  const unsigned int* tables[2] = {mrg32k3a_A1, mrg32k3a_A2};
  const unsigned int moduli[2] = {mrg32k3a_m1, mrg32k3a_m2};
  jumps.padded = (threads + mrg32k3a_max_group_threads - 1) / mrg32k3a_max_group_threads * mrg32k3a_max_group_threads;
  for (int c = 0; c < 2; ++c) {
    std::vector<unsigned int>& powers = jumps.powers[c];
    powers.assign(static_cast<std::size_t>(mrg32k3a_matrix_words) * (threads + 1), 0);
    for (int w = 0; w < mrg32k3a_matrix_words; w += 4) powers[w] = 1;  // A^0
    if (threads >= 1) mrg32k3a_host_power(tables[c], static_cast<unsigned long long>(np), moduli[c], &powers[9]);
    // P^i = P P^(i - 1), column by column with the fold arithmetic, for
    // i = 2 .. last.
    const auto powers_of = [c](std::vector<unsigned int>& P, int last) {
      for (int i = 2; i <= last; ++i) {
        for (int j = 0; j < 3; ++j) {
          unsigned int* column = &P[mrg32k3a_matrix_words * i + 3 * j];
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
          jumps.run_words[c][mrg32k3a_neighbour_jumps::run_word(group_threads, w) + i] =
              powers[mrg32k3a_matrix_words * std::min(i * run, threads) + w];
        }
      }
    }
    std::vector<unsigned int>& block_powers = jumps.block_powers[c];
    block_powers.assign(static_cast<std::size_t>(mrg32k3a_matrix_words) * (mrg32k3a_max_group_threads + 1), 0);
    for (int w = 0; w < mrg32k3a_matrix_words; ++w) {
      block_powers[w] = powers[w];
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

#endif  // KIV_GPU_RNG_LANES_ONCE

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kiv_gpu_rng_lanes.cpp"
#include <hwy/foreach_target.h>  // re-includes this file once per instruction set

#include <hwy/highway.h>
#include <hwy/cache_control.h>

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "kiv_mrg32k3a_generator.h"  // this instruction set's copy of the arithmetic

using lane_tag = hn::ScalableTag<std::uint64_t>;
using lane_vector = hn::Vec<lane_tag>;
using double_tag = hn::Repartition<double, lane_tag>;
using double_vector = hn::Vec<double_tag>;
using float_tag = hn::Rebind<float, double_tag>;  // as many floats as lanes
using float_vector = hn::Vec<float_tag>;

constexpr std::uint64_t two_to_52_bits = 0x4330000000000000ull;  // of the double 2^52

// Exact for 0 <= i < 2^52: i in the mantissa of 2^52, then 2^52 taken away.
HWY_INLINE double_vector exact_double(lane_vector i) {
  const double_tag d;
  return hn::Sub(hn::BitCast(d, hn::Or(i, hn::Set(lane_tag(), two_to_52_bits))), hn::Set(d, 0x1p52));
}

// a x + b rounded once: the instruction where the instruction set has one,
// else the C library's fma lane by lane, which is exact on every machine (in
// software where the CPU has no such instruction). Never a multiplication
// and an addition rounded apart, which would give other bits.
HWY_INLINE double_vector fused_mul_add(double_vector a, double_vector x, double_vector b) {
#if HWY_NATIVE_FMA
  return hn::MulAdd(a, x, b);
#else
  const double_tag d;
  HWY_ALIGN double lanes[3][HWY_MAX_BYTES / sizeof(double)];
  hn::Store(a, d, lanes[0]);
  hn::Store(x, d, lanes[1]);
  hn::Store(b, d, lanes[2]);
  for (std::size_t i = 0; i < hn::Lanes(d); ++i) lanes[0][i] = std::fma(lanes[0][i], lanes[1][i], lanes[2][i]);
  return hn::Load(d, lanes[0]);
#endif
}

// c[0] + c[1] x + ... + c[N-1] x^(N-1) by Estrin's scheme: pairs of terms
// first, then pairs of pairs, so that the chain of dependent operations is
// log2 N steps long instead of N.
template <int N>
HWY_INLINE double_vector polynomial(double_vector x, const double (&c)[N]) {
  const double_tag d;
  double_vector terms[N];
  for (int i = 0; i < N; ++i) terms[i] = hn::Set(d, c[i]);
  double_vector power = x;
  for (int n = N; n > 1; n = (n + 1) / 2) {
    for (int i = 0; i < n / 2; ++i) terms[i] = fused_mul_add(terms[2 * i + 1], power, terms[2 * i]);
    if (n % 2 == 1) terms[n / 2] = terms[n - 1];
    power = hn::Mul(power, power);
  }
  return terms[0];
}

// The polynomials' coefficients below are minimax ones, derived by
// scripts/minimax_coefficients.py; its comment gives each one's error.

// log x for positive normal x. With x = 2^k m, m in [sqrt(1/2), sqrt(2)),
// f = m - 1 (exact) and s = f / (2 + f): log m = 2 atanh s = f - (f^2/2 -
// s (f^2/2 + R)), R = z P(z), z = s^2, P of degree 6 for |s| < 0.172.
HWY_INLINE double_vector vector_log(double_vector x) {
  const double_tag d;
  const lane_tag u;
  // x's bits less those of sqrt(1/2): k in the exponent field (offset by
  // 1023 to stay positive), m's place between sqrt(1/2) and sqrt(2) in the
  // mantissa field.
  constexpr std::uint64_t sqrt_half_bits = 0x3fe6a09e667f3bcdull;
  const lane_vector above = hn::Sub(hn::BitCast(u, x), hn::Set(u, sqrt_half_bits));
  const lane_vector biased_k = hn::ShiftRight<52>(hn::Add(above, hn::Set(u, 1023ull << 52)));
  const double_vector m =
      hn::BitCast(d, hn::Add(hn::And(above, hn::Set(u, 0x000fffffffffffffull)), hn::Set(u, sqrt_half_bits)));
  // 2^52 + (k + 1023) less 2^52 + 1023, exactly.
  const double_vector kd =
      hn::Sub(hn::BitCast(d, hn::Or(biased_k, hn::Set(u, two_to_52_bits))), hn::Set(d, 0x1p52 + 1023.0));

  const double_vector f = hn::Sub(m, hn::Set(d, 1.0));
  const double_vector s = hn::Div(f, hn::Add(hn::Set(d, 2.0), f));
  const double_vector z = hn::Mul(s, s);
  static constexpr double atanh_terms[7] = {0x1.5555555555592p-1, 0x1.999999997fdb8p-2, 0x1.24924941f1230p-2,
                                            0x1.c71c52095e8aep-3, 0x1.74663ee826b3ep-3, 0x1.39a1babe1e74fp-3,
                                            0x1.2f056344147e0p-3};
  const double_vector R = hn::Mul(z, polynomial(z, atanh_terms));
  const double_vector hfsq = hn::Mul(hn::Set(d, 0.5), hn::Mul(f, f));
  // ln 2 = ln2_hi + ln2_lo; k ln2_hi is exact.
  const double ln2_hi = 0x1.62e42fee00000p-1;
  const double ln2_lo = 0x1.a39ef35793c76p-33;
  const double_vector low = fused_mul_add(s, hn::Add(hfsq, R), hn::Mul(kd, hn::Set(d, ln2_lo)));
  return fused_mul_add(kd, hn::Set(d, ln2_hi), hn::Sub(f, hn::Sub(hfsq, low)));
}

// sin x and cos x for 0 <= x <= 8. x - n pi/2 with pi/2 in three parts
// (n p1 and n p2 exact), then polynomials on [-pi/4, pi/4]: sin r = r +
// r z S(z) and cos r = 1 - z/2 + z^2 C(z), z = r^2, S and C of degree 5.
HWY_INLINE void vector_sincos(double_vector x, double_vector* sine, double_vector* cosine) {
  const double_tag d;
  const lane_tag u;
  const double_vector n = hn::Round(hn::Mul(x, hn::Set(d, 0x1.45f306dc9c883p-1)));  // x 2/pi, to nearest
  const double_vector minus_n = hn::Neg(n);
  const double_vector r =
      fused_mul_add(minus_n, hn::Set(d, 0x1.3198a2e037073p-69),
                    fused_mul_add(minus_n, hn::Set(d, 0x1.0b4611a600000p-34),
                                  fused_mul_add(minus_n, hn::Set(d, 0x1.921fb54400000p+0), x)));
  const double_vector z = hn::Mul(r, r);
  static constexpr double sine_terms[6] = {-0x1.5555555555549p-3, 0x1.111111110f881p-7,  -0x1.a01a019c126bfp-13,
                                           0x1.71de35787526fp-19, -0x1.ae5e66d57ed3dp-26, 0x1.5d932f75b6d41p-33};
  static constexpr double cosine_terms[6] = {0x1.555555555554cp-5,  -0x1.6c16c16c15184p-10, 0x1.a01a019cb26fbp-16,
                                             -0x1.27e4f80a76e30p-22, 0x1.1ee9ec481443bp-29,  -0x1.8faecf63f968bp-37};
  const double_vector S = polynomial(z, sine_terms);
  const double_vector C = polynomial(z, cosine_terms);
  const double_vector sin_r = fused_mul_add(hn::Mul(r, z), S, r);
  const double_vector cos_r = fused_mul_add(hn::Mul(z, z), C, hn::Sub(hn::Set(d, 1.0), hn::Mul(hn::Set(d, 0.5), z)));
  // Quadrant q = n mod 4, from the bits of n + 2^52: odd q swaps sine and
  // cosine; bit 1 of q, and of q + 1, is the sign of the sine and cosine.
  const lane_vector q = hn::BitCast(u, hn::Add(n, hn::Set(d, 0x1p52)));
  const auto odd = hn::RebindMask(d, hn::Eq(hn::And(q, hn::Set(u, 1)), hn::Set(u, 1)));
  const lane_vector sine_sign = hn::ShiftLeft<62>(hn::And(q, hn::Set(u, 2)));
  const lane_vector cosine_sign = hn::ShiftLeft<62>(hn::And(hn::Add(q, hn::Set(u, 1)), hn::Set(u, 2)));
  *sine = hn::Xor(hn::IfThenElse(odd, cos_r, sin_r), hn::BitCast(d, sine_sign));
  *cosine = hn::Xor(hn::IfThenElse(odd, sin_r, cos_r), hn::BitCast(d, cosine_sign));
}

// The state words of several threads, one per 64-bit lane. Words and sums
// stay below 2^62, so signed comparisons serve.
struct mrg32k3a_vector {
  using word = lane_vector;
  using wide = lane_vector;
  static word set(std::uint64_t c) { return hn::Set(lane_tag(), c); }
  static auto less(word a, word b) {
    const hn::RebindToSigned<lane_tag> s;
    return hn::RebindMask(lane_tag(), hn::Lt(hn::BitCast(s, a), hn::BitCast(s, b)));
  }
  static wide mul_words(word a, word b) {
#if HWY_TARGET == HWY_SCALAR
    return set(hn::GetLane(a) * hn::GetLane(b));  // one lane, no 32-bit halves to view it as
#else
    const hn::Repartition<std::uint32_t, lane_tag> halves;
    return hn::MulEven(hn::BitCast(halves, a), hn::BitCast(halves, b));
#endif
  }
  static wide mul(unsigned int c, word x) { return mul_words(set(c), x); }
  static wide zero() { return hn::Zero(lane_tag()); }
  // x - M is negative (as a signed word) exactly where x < M: a comparison
  // with zero, which some instruction sets need not make at all.
  template <unsigned int M>
  static word below(wide x) {
    const word reduced = hn::Sub(x, set(M));
    return hn::IfThenElse(less(reduced, zero()), x, reduced);
  }
  static wide add(wide a, wide b) { return hn::Add(a, b); }
  static word sub_from(unsigned int m, word x) { return hn::Sub(set(m), x); }
  static word high_half(wide V) { return hn::ShiftRight<32>(V); }
  // lo + C hi = V - (2^32 - C) hi: no masking of the low half.
  template <unsigned int C>
  static wide fold_wide(wide V) {
    return hn::Sub(V, mul(static_cast<unsigned int>(0x100000000ull - C), high_half(V)));
  }
  // lo + C hi is below 2 M: one conditional subtraction of M.
  template <unsigned int M, unsigned int C>
  static word fold_once(wide V) {
    return below<M>(fold_wide<C>(V));
  }
  static word combine(word p1, word p2) {
    const word d = hn::Sub(p1, p2);
    return hn::IfThenElse(less(p2, p1), d, hn::Add(d, set(mrg32k3a_m1)));
  }
  template <typename T>
  static auto to_real(word z) {
    if constexpr (sizeof(T) == sizeof(double)) {
      return exact_double(z);
    } else {
      return hn::DemoteTo(float_tag(), exact_double(z));  // rounded once, as T(z) is
    }
  }
  template <typename V, typename T>
  static V times(V x, T c) {
    return hn::Mul(x, hn::Set(hn::DFromV<V>(), c));
  }
  template <typename V>
  static V product(V x, V y) {
    return hn::Mul(x, y);
  }
  template <typename V>
  static V sqrt(V x) {
    return hn::Sqrt(x);
  }
  // Single precision through double precision, rounded once at the end.
  static double_vector log(double_vector x) { return vector_log(x); }
  static float_vector log(float_vector x) {
    return hn::DemoteTo(float_tag(), vector_log(hn::PromoteTo(double_tag(), x)));
  }
  static void sincos(double_vector x, double_vector* s, double_vector* c) { vector_sincos(x, s, c); }
  static void sincos(float_vector x, float_vector* s, float_vector* c) {
    double_vector sd;
    double_vector cd;
    vector_sincos(hn::PromoteTo(double_tag(), x), &sd, &cd);
    *s = hn::DemoteTo(float_tag(), sd);
    *c = hn::DemoteTo(float_tag(), cd);
  }
};

// Threads of a lane group: `vectors` vectors side by side, so that their
// independent steps overlap.
constexpr int vectors = 2;

struct lane_group {
  // Written out: Highway 1.0.3 compiles NEON code with the crypto extension,
  // and an implicit constructor, compiled without it, cannot inline the
  // vectors' own.
  lane_group() {}
  lane_vector v1[vectors][3];
  lane_vector v2[vectors][3];
};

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

// `count` steps of every vector of a group's words, out(k, v, z) taking
// vector v's combined outputs of step k. Three steps at a time keep the words
// in place (mrg32k3a_next_in_place): copied from step to step, they cost a
// store each at every step.
template <class Out>
HWY_INLINE void steps(lane_vector (&v1)[vectors][3], lane_vector (&v2)[vectors][3], int count, Out&& out) {
  int k = 0;
  for (; k + 3 <= count; k += 3) {
    for (int v = 0; v < vectors; ++v) out(k, v, mrg32k3a_next_in_place<mrg32k3a_vector, 0>(v1[v], v2[v]));
    for (int v = 0; v < vectors; ++v) out(k + 1, v, mrg32k3a_next_in_place<mrg32k3a_vector, 1>(v1[v], v2[v]));
    for (int v = 0; v < vectors; ++v) out(k + 2, v, mrg32k3a_next_in_place<mrg32k3a_vector, 2>(v1[v], v2[v]));
  }
  for (; k < count; ++k) {
    for (int v = 0; v < vectors; ++v) out(k, v, mrg32k3a_next<mrg32k3a_vector>(v1[v], v2[v]));
  }
}

// Compile-time constants, since every target left enabled (above) has
// vectors of a fixed length, their upper bound. Lambdas then read them
// without capturing them: GCC reloads a local captured by reference after
// every call that the lambda escapes to.
constexpr int lanes_per_vector() { return static_cast<int>(hn::MaxLanes(lane_tag())); }
constexpr int threads_per_group() { return lanes_per_vector() * vectors; }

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
    for (int w = 0; w < 3; ++w) {
      group.v1[v][w] = mrg32k3a_vector::set(s1[w]);
      group.v2[v][w] = mrg32k3a_vector::set(s2[w]);
    }
    apply_jumps<mrg32k3a_vector>(A[0], A[1], group.v1[v], group.v2[v]);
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

// The threads of a block from t0 that a group takes.
int threads_from(unsigned int B, unsigned int t0) {
  return static_cast<int>(std::min<unsigned int>(B - t0, threads_per_group()));
}

template <typename T>
using float_or_double_tag = std::conditional_t<sizeof(T) == sizeof(double), double_tag, float_tag>;

bool aligned(const void* p, std::size_t bytes) { return reinterpret_cast<std::uintptr_t>(p) % bytes == 0; }

// Stores of a vector of values: into the caches, or past them as far as the
// address is aligned for it.
struct cached_store {
  template <class V, typename T>
  HWY_INLINE void operator()(V x, T* to) const {
    hn::StoreU(x, hn::DFromV<V>(), to);
  }
};

struct streaming_store {
  template <class V, typename T>
  HWY_INLINE void operator()(V x, T* to) const {
    const hn::DFromV<V> reals;
#if HWY_TARGET != HWY_SCALAR
    // The streaming stores of the vector targets write 16 bytes or more.
    const hn::Full128<T> piece;
    if constexpr (hn::MaxLanes(reals) >= hn::MaxLanes(piece)) {
      if (aligned(to, hn::Lanes(reals) * sizeof(T))) {
        hn::Stream(x, reals, to);
        return;
      }
      if (aligned(to, sizeof(hn::Vec<decltype(piece)>))) {  // memory from malloc, say
        HWY_ALIGN T buffer[HWY_MAX_BYTES / sizeof(T)];
        hn::Store(x, reals, buffer);
        for (std::size_t i = 0; i < hn::Lanes(reals); i += hn::Lanes(piece)) {
          hn::Stream(hn::Load(piece, buffer + i), piece, to + i);
        }
        return;
      }
    }
#endif
    hn::StoreU(x, reals, to);
  }
};

// Calls f with the stores that `stream` asks for: each kind its own copy of
// f, so that the choice is not made store by store.
template <class F>
HWY_INLINE void with_store(bool stream, F&& f) {
  if (stream) {
    f(streaming_store());
  } else {
    f(cached_store());
  }
}

// The np values of a group of threads from their combined outputs,
// outputs(k, v) those of value k of vector v's threads, to store(k, v,
// values).
template <distribution_types D, typename T, class Outputs, class Store>
HWY_INLINE void position_values(int np, Outputs&& outputs, Store&& store) {
  for (int k = 0; k < np; k += D == NORMAL ? 2 : 1) {
#pragma GCC unroll 1
    for (int v = 0; v < vectors; ++v) {
      if constexpr (D == UNIFORM) {
        store(k, v, mrg32k3a_to_uniform<mrg32k3a_vector, T>(outputs(k, v)));
      } else if constexpr (D == EXPONENTIAL) {
        store(k, v, mrg32k3a_exponential<mrg32k3a_vector, T>(outputs(k, v)));
      } else {
        static_assert(D == NORMAL, "unknown distribution");
        const auto log_u1 = mrg32k3a_exponential<mrg32k3a_vector, T>(outputs(k, v));
        auto cosine = log_u1;
        const auto sine =
            mrg32k3a_polar<mrg32k3a_vector, T>(log_u1, mrg32k3a_angle<mrg32k3a_vector, T>(outputs(k + 1, v)), cosine);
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
  lane_vector z[draws][vectors];
  for (int v = 0; v < vectors; ++v) {
    for (int k = 0; k < draws; ++k) z[k][v] = mrg32k3a_next<mrg32k3a_vector>(group.v1[v], group.v2[v]);
  }
  position_values<D, T>(
      draws, [&](int k, int v) { return z[k][v]; },
      [&](int k, int v, auto x) { hn::StoreU(x, reals, (k == 0 ? values : spare) + v * lanes); });
}

constexpr int max_group_threads = HWY_MAX_BYTES / sizeof(std::uint64_t) * vectors;
static_assert(max_group_threads <= mrg32k3a_max_group_threads && max_group_threads <= 1 << mrg32k3a_run_group_sizes,
              "the neighbour jumps cover every lane of a group");
static_assert(mrg32k3a_part_threads % max_group_threads == 0, "a part of a block is whole lane groups");

// The next `count` iterations of a full group's threads, at most
// phase_steps of them (for normal values an even number), iteration i to the
// row row(i). The combined outputs of all those steps come first and their
// transforms after: the transforms of different steps depend on each other in
// nothing, so that their long chains of operations overlap.
// Even, so that a normal pair does not straddle two phases, and a multiple
// of 3, so that the steps end with the state words where they began (with 16,
// GCC 12 keeps fewer of them in registers: 14 % slower).
constexpr int phase_steps = 18;

template <distribution_types D, typename T, class Row, class Store>
HWY_INLINE void transform_phase(lane_group& group, int count, Row row, Store store) {
  constexpr int lanes = lanes_per_vector();
  HWY_ALIGN std::uint64_t z[phase_steps][max_group_threads];
  lane_vector v1[vectors][3];
  lane_vector v2[vectors][3];
  std::copy(&group.v1[0][0], &group.v1[0][0] + vectors * 3, &v1[0][0]);
  std::copy(&group.v2[0][0], &group.v2[0][0] + vectors * 3, &v2[0][0]);
  steps(v1, v2, count, [&](int k, int v, lane_vector outputs) {
    hn::Store(outputs, lane_tag(), z[k] + v * lanes);
  });
  std::copy(&v1[0][0], &v1[0][0] + vectors * 3, &group.v1[0][0]);
  std::copy(&v2[0][0], &v2[0][0] + vectors * 3, &group.v2[0][0]);
  position_values<D, T>(
      count, [&](int k, int v) { return hn::Load(lane_tag(), z[k] + v * lanes); },
      [&](int k, int v, auto x) { store(x, row(k) + v * lanes); });
}

// Direct layout: iteration k of thread t of block b goes to b*B*np + k*B + t,
// with the one-thread kernel's 32-bit index arithmetic.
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
  T spare[max_group_threads];
  for (unsigned int t0 = first; t0 < last; t0 += static_cast<unsigned int>(threads_per_group())) {
    const int threads = threads_from(B, t0);
    load_threads(launch, start1, start2, static_cast<int>(t0), group);
    const unsigned int base = t0 + np * B * static_cast<unsigned int>(block);
    if (threads == threads_per_group()) {
      // A full group stores its vectors straight to the result; a normal
      // pair's cosine member goes straight to the next iteration's row.
      unsigned int k = 0;
      if constexpr (D == UNIFORM) {
        with_store(launch.stream, [&](auto store) {
          steps(group.v1, group.v2, static_cast<int>(np), [&](int i, int v, lane_vector outputs) {
            T* const row = out + static_cast<int>(base + static_cast<unsigned int>(i) * B);
            store(mrg32k3a_to_uniform<mrg32k3a_vector, T>(outputs), row + v * lanes);
          });
        });
        k = np;
      } else {
        const auto row = [&](int i) { return out + static_cast<int>(base + (k + static_cast<unsigned int>(i)) * B); };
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
        draw_group<D, T>(group, static_cast<int>(k), out + static_cast<int>(base + k * B), spare);
      }
      continue;
    }
    for (unsigned int k = 0; k < np; ++k) {
      draw_group<D, T>(group, static_cast<int>(k), values, spare);
      T* const to = out + static_cast<int>(base + k * B);
      for (int i = 0; i < threads; ++i) to[i] = values[i];
    }
  }
}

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
HWY_INLINE void lane_runs(lane_group& group, int count, int run, std::uint64_t* z) {
  constexpr int lanes = lanes_per_vector();
  HWY_ALIGN std::uint64_t outputs[max_group_threads] = {};
  steps(group.v1, group.v2, count, [&](int step, int v, lane_vector at_step) {
    hn::Store(at_step, lane_tag(), outputs);
    for (int i = 0; i < lanes; ++i) z[(v * lanes + i) * run + step] = outputs[i];
  });
}

// The outputs of the block whose thread 0 has the state s1, s2.
void block_positions(const mrg32k3a_lane_launch& launch, const unsigned int* s1, const unsigned int* s2,
                     std::uint64_t* z) {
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
                     std::uint64_t* z) {
  const mrg32k3a_neighbour_jumps& jumps = *launch.jumps;
  lane_group group;
  load_group(s1, s2, [&](int c, int w) { return jumps.block_lane_words(c, w); }, group);
  lane_runs(group, block_outputs(launch), block_outputs(launch), z);
}

// The values of a block from its positions' outputs z.
template <distribution_types D, typename T>
void block_values(const mrg32k3a_lane_launch& launch, unsigned long long block, const std::uint64_t* z) {
  T* const out = static_cast<T*>(launch.out);
  const int B = static_cast<int>(blockDim.x);
  const int np = launch.np;
  constexpr int lanes = lanes_per_vector();
  constexpr int group_threads = threads_per_group();
  // Thread t's value k from position np t + k, a group of threads at a time.
  const unsigned int base = static_cast<unsigned int>(np) * static_cast<unsigned int>(B) * static_cast<unsigned int>(block);
  const auto to = [&](int k, int t0) {
    return out + static_cast<int>(base + static_cast<unsigned int>(k * B + t0));
  };
  const hn::RebindToSigned<lane_tag> indices;
  const auto lane_offsets = hn::Mul(hn::Iota(indices, 0), hn::Set(indices, np));  // np i for lane i
  const int full_threads = B / group_threads * group_threads;
  with_store(launch.stream, [&](auto store_values) {
    for (int t0 = 0; t0 < full_threads; t0 += group_threads) {
      position_values<D, T>(
          np,
          [&](int k, int v) {
            if (np == 1) return hn::LoadU(lane_tag(), z + t0 + v * lanes + k);
            return hn::GatherIndex(lane_tag(), z, hn::Add(lane_offsets, hn::Set(indices, np * (t0 + v * lanes) + k)));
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
        HWY_ALIGN std::uint64_t at[HWY_MAX_BYTES / sizeof(std::uint64_t)] = {};
        for (int i = 0; i < lanes; ++i) at[i] = z[np * std::min(full_threads + v * lanes + i, B - 1) + k];
        return hn::Load(lane_tag(), at);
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
  HWY_ALIGN std::uint64_t z[by_positions_outputs];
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

// Staged layout, 64 threads a block: iteration k of thread gid goes to
// element np*gid + k if that is below N (32-bit arithmetic, as the one-thread
// kernel's), for the iterations of whole chunks of 16.
constexpr int staged_chunk = 16;

template <distribution_types D, typename T>
void staged_block(const mrg32k3a_lane_launch& launch, unsigned long long block, const unsigned int* start1,
                  const unsigned int* start2) {
  T* const out = static_cast<T*>(launch.out);
  const unsigned int B = blockDim.x;
  const unsigned int np = static_cast<unsigned int>(launch.np);
  const int chunks = launch.np / staged_chunk;
  lane_group group;
  T tile[staged_chunk][max_group_threads];
  T spare[max_group_threads];
  for (unsigned int t0 = 0; t0 < B; t0 += static_cast<unsigned int>(threads_per_group())) {
    const unsigned int first = B * static_cast<unsigned int>(block) + t0;
    // A thread whose elements all lie at or beyond N (with no 32-bit wrap
    // on the way) writes nothing; later threads of the block neither.
    const unsigned long long start = 1ull * np * first;
    if (launch.N >= 0 && start >= static_cast<unsigned long long>(launch.N) && 1ull * np * (first + B) <= 0x80000000ull) {
      return;
    }
    const int threads = threads_from(B, t0);
    load_threads(launch, start1, start2, static_cast<int>(t0), group);
    for (int chunk = 0; chunk < chunks; ++chunk) {
      for (int r = 0; r < staged_chunk; ++r) draw_group<D, T>(group, chunk * staged_chunk + r, tile[r], spare);
      for (int i = 0; i < threads; ++i) {
        const unsigned int element = np * (first + static_cast<unsigned int>(i)) + static_cast<unsigned int>(chunk * staged_chunk);
        for (int r = 0; r < staged_chunk; ++r) {
          const int o = static_cast<int>(element + static_cast<unsigned int>(r));
          if (o < launch.N) out[o] = tile[r][i];
        }
      }
    }
  }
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
        for (int v = 0; v < vectors; ++v) hn::Store((c == 0 ? group.v1 : group.v2)[v][w], lane_tag(), words + v * lanes);
        for (int i = 0; i < group_threads && t0 + i < count; ++i) {
          (c == 0 ? v1 : v2)[t0 + i][w] = static_cast<unsigned int>(words[i]);
        }
      }
    }
  }
}

// Consecutive parts of blocks: the first block positioned by the
// skip-ahead, each next one from the one before by A^(np B).
template <distribution_types D, typename T, bool staged>
void run_blocks(const void* closure, unsigned long long first, unsigned long long count) {
  const auto& launch = *static_cast<const mrg32k3a_lane_launch*>(closure);
  if (launch.np <= 0 || count == 0) return;
  const unsigned long long parts = launch.parts;
  unsigned long long block = first / parts;
  unsigned int s1[3];
  unsigned int s2[3];
  mrg32k3a_position(launch.np, blockDim.x * static_cast<unsigned int>(block), s1, s2);
  if (!staged && launch.by_positions) {  // one part a block
    by_positions_blocks<D, T>(launch, block, count, s1, s2);
  } else {
    for (unsigned long long part = first; part < first + count; ++part) {
      if (part / parts != block) {
        to_next_block(*launch.jumps, s1, s2);
        block = part / parts;
      }
      if constexpr (staged) {
        staged_block<D, T>(launch, block, s1, s2);
      } else {
        const auto in_block = static_cast<unsigned int>(part % parts);
        direct_block<D, T>(launch, block, s1, s2, in_block * mrg32k3a_part_threads,
                           std::min(blockDim.x, (in_block + 1) * mrg32k3a_part_threads));
      }
    }
  }
  if (launch.stream) hwy::FlushStream();  // the streamed values are in memory before the launch ends
}

// body[distribution][double?][staged?]
struct lane_kernel_table {
  cpu_cuda::lane_block_body body[3][2][2];
};

template <distribution_types D>
void fill_row(lane_kernel_table& table) {
  table.body[D][0][0] = &run_blocks<D, float, false>;
  table.body[D][0][1] = &run_blocks<D, float, true>;
  table.body[D][1][0] = &run_blocks<D, double, false>;
  table.body[D][1][1] = &run_blocks<D, double, true>;
}

const cpu_cuda::lane_block_body* LaneKernel(distribution_types distribution, bool is_double, bool staged) {
  static const lane_kernel_table table = [] {
    lane_kernel_table t{};
    fill_row<UNIFORM>(t);
    fill_row<EXPONENTIAL>(t);
    fill_row<NORMAL>(t);
    return t;
  }();
  return &table.body[distribution][is_double][staged];
}

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kiv_lanes {
HWY_EXPORT(LaneKernel);
HWY_EXPORT(StartStates);

// Dispatched from inside the namespace of the exports, so that a build with
// a single target, whose dispatch is a static call, finds them too.
cpu_cuda::lane_block_body lane_kernel(distribution_types D, bool doubles, bool staged) {
  return *HWY_DYNAMIC_DISPATCH(LaneKernel)(D, doubles, staged);
}

void start_states(const mrg32k3a_lane_launch& launch, unsigned int first, int count, unsigned int (*v1)[3],
                  unsigned int (*v2)[3]) {
  HWY_DYNAMIC_DISPATCH(StartStates)(launch, first, count, v1, v2);
}
}  // namespace kiv_lanes

// The fewest values a run of blocks makes: about what its start, a
// skip-ahead, costs.
constexpr long long mrg32k3a_min_run_values = 1024;

template <distribution_types D, typename T>
void kiv_lanes_launch(int nb, int threads, int np, int N, bool staged, T* d_P) {
  std::lock_guard<std::mutex> jumps_in_use(mrg32k3a_jumps_mutex);
  // A launch that writes nothing, or that the stand-in refuses, needs no jumps.
  const bool writes = np > 0 && nb > 0 && threads > 0 && threads <= mrg32k3a_max_block_threads;
  const long long block_values = writes ? 1ll * np * threads : 1;
  const long long bytes = 1ll * nb * block_values * static_cast<long long>(sizeof(T));
  int workers = 1;
  const bool stream = !staged && kiv_lanes_streams(D) && writes && bytes >= kiv_lanes_stream_bytes &&
                      cudaDeviceGetAttribute(&workers, cudaDevAttrMultiProcessorCount, 0) == cudaSuccess &&
                      workers >= kiv_lanes_stream_workers;
  const bool by_positions = !staged && mrg32k3a_by_positions(np, static_cast<unsigned int>(threads));
  const bool in_parts = writes && !staged && !by_positions;
  const unsigned int parts =
      in_parts ? (static_cast<unsigned int>(threads) + mrg32k3a_part_threads - 1) / mrg32k3a_part_threads : 1;
  const mrg32k3a_lane_launch launch{writes ? np : 0, N, d_P, writes ? &mrg32k3a_jumps_for(np, threads) : nullptr,
                                    stream, by_positions, parts};
  const cpu_cuda::lane_block_body body =
      kiv_lanes::lane_kernel(D, sizeof(T) == sizeof(double), staged);
  const long long part_values = block_values / parts;
  const auto min_parts_per_run =
      static_cast<unsigned long long>((mrg32k3a_min_run_values + part_values - 1) / part_values);
  cpu_cuda::launch_lane_blocks(body, &launch, dim3(static_cast<unsigned int>(nb)),
                               dim3(static_cast<unsigned int>(threads)), parts, min_parts_per_run);
}

#define KIV_LANES_INSTANCES(D)                                                        \
  template void kiv_lanes_launch<D, float>(int, int, int, int, bool, float*);   \
  template void kiv_lanes_launch<D, double>(int, int, int, int, bool, double*);
KIV_LANES_INSTANCES(UNIFORM)
KIV_LANES_INSTANCES(EXPONENTIAL)
KIV_LANES_INSTANCES(NORMAL)
#undef KIV_LANES_INSTANCES

void kiv_lanes_start_states(int np, unsigned int first, int count, unsigned int (*v1)[3], unsigned int (*v2)[3]) {
  std::lock_guard<std::mutex> jumps_in_use(mrg32k3a_jumps_mutex);
  // As the threads of one block of `count` threads.
  const mrg32k3a_lane_launch launch{np, 0, nullptr, &mrg32k3a_jumps_for(np, count), false, false, 1};
  kiv_lanes::start_states(launch, first, count, v1, v2);
}
#endif  // HWY_ONCE
