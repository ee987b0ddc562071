// Vector logarithm, sine and cosine for the lane kernels' normal and
// exponential values. Built only of IEEE additions, multiplications, fused
// multiply-adds, divisions and square roots, in a fixed order, they give the
// same bits on every instruction set.
//
// Per-target code: kiv_gpu_rng_lanes.cpp includes it once for each
// instruction set that Highway compiles, inside that set's namespace.

// Per-target include guard.
#if defined(KIV_LANES_MATH_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KIV_LANES_MATH_INL_H_
#undef KIV_LANES_MATH_INL_H_
#else
#define KIV_LANES_MATH_INL_H_
#endif

#include <cmath>
#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kiv_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using double_tag = hn::ScalableTag<double>;
using double_vector = hn::Vec<double_tag>;
using bits_tag = hn::RebindToUnsigned<double_tag>;  // the bits of the doubles
using bits_vector = hn::Vec<bits_tag>;

constexpr std::uint64_t two_to_52_bits = 0x4330000000000000ull;  // of the double 2^52

// The double of an integer lane.
//   Lane types: uint64 in, float64 out
//   Largest error: none (exact)
//   Valid range: 0 <= i < 2^52
// i in the mantissa of 2^52, then 2^52 taken away.
HWY_INLINE double_vector exact_double(bits_vector i) {
  const double_tag d;
  return hn::Sub(hn::BitCast(d, hn::Or(i, hn::Set(bits_tag(), two_to_52_bits))), hn::Set(d, 0x1p52));
}

#if !HWY_NATIVE_FMA && HWY_TARGET != HWY_SCALAR
// Exact sums and products of doubles, for the fused multiply-add of
// instruction sets without one. Exact for arguments whose results neither
// overflow nor underflow, as all of the kernels' do.

// x = hi + lo, each of at most 26 significant bits (Veltkamp), so that the
// products of halves are exact.
HWY_INLINE void split(double_vector x, double_vector* hi, double_vector* lo) {
  const double_tag d;
  const double_vector c = hn::Mul(x, hn::Set(d, 0x1p27 + 1.0));
  *hi = hn::Sub(c, hn::Sub(c, x));
  *lo = hn::Sub(x, *hi);
}

// a x = p + e, p = a x rounded (Dekker).
HWY_INLINE double_vector two_product(double_vector a, double_vector x, double_vector* e) {
  double_vector ah, al, xh, xl;
  split(a, &ah, &al);
  split(x, &xh, &xl);
  const double_vector p = hn::Mul(a, x);
  *e = hn::Add(hn::Add(hn::Add(hn::Sub(hn::Mul(ah, xh), p), hn::Mul(ah, xl)), hn::Mul(al, xh)), hn::Mul(al, xl));
  return p;
}

// a + b = s + e, s = a + b rounded (Knuth).
HWY_INLINE double_vector two_sum(double_vector a, double_vector b, double_vector* e) {
  const double_vector s = hn::Add(a, b);
  const double_vector b_part = hn::Sub(s, a);
  *e = hn::Add(hn::Sub(a, hn::Sub(s, b_part)), hn::Sub(b, b_part));
  return s;
}

// The exact s + e rounded to odd, for s + e rounded to nearest = s: s where
// e = 0, else whichever of the exact sum's two neighbours has an odd last
// bit, which is the sum truncated toward zero with its last bit set. The
// truncation is s, or where e lies toward zero (its sign not s's) the
// double below s in magnitude: a step of the bits as an integer.
HWY_INLINE double_vector odd_rounding(double_vector s, double_vector e) {
  const double_tag d;
  const bits_tag u;
  const bits_vector bits = hn::BitCast(u, s);
  const bits_vector inexact = hn::And(hn::BitCast(u, hn::VecFromMask(d, hn::Ne(e, hn::Zero(d)))), hn::Set(u, 1));
  const bits_vector toward_zero = hn::And(hn::ShiftRight<63>(hn::Xor(hn::BitCast(u, e), bits)), inexact);
  return hn::BitCast(d, hn::Or(hn::Sub(bits, toward_zero), inexact));
}

// a + b rounded to odd.
HWY_INLINE double_vector odd_sum(double_vector a, double_vector b) {
  double_vector e;
  const double_vector s = two_sum(a, b, &e);
  return odd_rounding(s, e);
}
#endif

// a x + b rounded once.
//   Lane types: float64
//   Largest error: 0.5 ulp (the exact result, rounded once)
//   Valid range: all doubles whose product and sum neither overflow nor
//     underflow
// The instruction where the instruction set has one. Elsewhere the
// emulation of Boldo and Melquiond (IEEE Trans. Computers 57(4), 2008): the
// exact product p + e, the exact sum b + p = t + f, then t + (f + e rounded
// to odd) rounded to nearest, which rounds the exact a x + b once. The
// scalar target takes the C library's fma. Never a multiplication and an
// addition rounded apart, which would give other bits.
HWY_INLINE double_vector fused_mul_add(double_vector a, double_vector x, double_vector b) {
#if HWY_NATIVE_FMA
  return hn::MulAdd(a, x, b);
#elif HWY_TARGET == HWY_SCALAR
  const double_tag d;
  return hn::Set(d, std::fma(hn::GetLane(a), hn::GetLane(x), hn::GetLane(b)));
#else
  double_vector e, f;
  const double_vector p = two_product(a, x, &e);
  const double_vector t = two_sum(b, p, &f);
  return hn::Add(t, odd_sum(f, e));
#endif
}

// a x + b rounded once, where the product is small beside b.
//   Lane types: float64
//   Largest error: 0.5 ulp (the exact result, rounded once)
//   Valid range: |a x rounded| <= |b| / 8 (b = 0 only where a x = 0),
//     neither overflowing nor underflowing
// Without the instruction, b + (a x rounded to odd), rounded to nearest: b
// is then a multiple of 8 ulps of the product, so that b plus the product
// rounded to odd is the exact sum rounded to odd on the product's grid, and
// the sum's ulp is at least 4 of the product's, so that grid holds every
// tie of the final rounding. Rounding to odd on a grid 2 bits finer, then to
// nearest, rounds once (Boldo and Melquiond): half the operations of the
// general emulation.
HWY_INLINE double_vector small_fused_mul_add(double_vector a, double_vector x, double_vector b) {
#if HWY_NATIVE_FMA || HWY_TARGET == HWY_SCALAR
  return fused_mul_add(a, x, b);
#else
  double_vector e;
  const double_vector p = two_product(a, x, &e);
  return hn::Add(b, odd_rounding(p, e));
#endif
}

// c[0] + c[1] x + ... + c[N-1] x^(N-1) by Estrin's scheme: pairs of terms
// first, then pairs of pairs, so that the chain of dependent operations is
// log2 N steps long instead of N. For arguments small enough that each
// pair's second term is at most an eighth of its first (each
// small_fused_mul_add's range): the largest ratios are stated below.
// `mul_add` is the multiply-add of the pairs: small_fused_mul_add by default.
struct small_fused {
  double_vector operator()(double_vector a, double_vector x, double_vector b) const {
    return small_fused_mul_add(a, x, b);
  }
};
template <int N, class MulAdd = small_fused>
HWY_INLINE double_vector polynomial(double_vector x, const double (&c)[N], MulAdd mul_add = MulAdd()) {
  const double_tag d;
  double_vector terms[N];
  for (int i = 0; i < N; ++i) terms[i] = hn::Set(d, c[i]);
  double_vector power = x;
  for (int n = N; n > 1; n = (n + 1) / 2) {
    for (int i = 0; i < n / 2; ++i) terms[i] = mul_add(terms[2 * i + 1], power, terms[2 * i]);
    if (n % 2 == 1) terms[n / 2] = terms[n - 1];
    power = hn::Mul(power, power);
  }
  return terms[0];
}

// The polynomials' coefficients below are minimax ones, derived by
// scripts/minimax_coefficients.py; its comment gives each one's error. The
// largest errors stated are those that tests/lanes_math_test.cpp measures:
// on 2 10^8 random arguments in double precision (log: random normal
// numbers, and uniforms in (0, 1]), on every argument in single precision.

// Natural logarithm.
//   Lane types: float64; float32 through it (promoted, rounded once after)
//   Largest error: 1 ulp against the C library's log; float32 1 ulp against logf
//   Valid range: positive normal numbers, [DBL_MIN, DBL_MAX]
// With x = 2^k m, m in [sqrt(1/2), sqrt(2)),
// f = m - 1 (exact) and s = f / (2 + f): log m = 2 atanh s = f - (f^2/2 -
// s (f^2/2 + R)), R = z P(z), z = s^2, P of degree 6 for |s| < 0.172.
HWY_INLINE double_vector vector_log(double_vector x) {
  const double_tag d;
  const bits_tag u;
  // x's bits less those of sqrt(1/2): k in the exponent field (offset by
  // 1023 to stay positive), m's place between sqrt(1/2) and sqrt(2) in the
  // mantissa field.
  constexpr std::uint64_t sqrt_half_bits = 0x3fe6a09e667f3bcdull;
  const bits_vector above = hn::Sub(hn::BitCast(u, x), hn::Set(u, sqrt_half_bits));
  const bits_vector biased_k = hn::ShiftRight<52>(hn::Add(above, hn::Set(u, 1023ull << 52)));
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
  // Pairs' ratios at most 0.025 (at z = 0.0295, s^2 at the ends of m).
  const double_vector R = hn::Mul(z, polynomial(z, atanh_terms));
  const double_vector hfsq = hn::Mul(hn::Set(d, 0.5), hn::Mul(f, f));
  // ln 2 = ln2_hi + ln2_lo; k ln2_hi is exact (32 bits times 11), so that
  // its sum rounded is the fused multiply-add's.
  const double ln2_hi = 0x1.62e42fee00000p-1;
  const double ln2_lo = 0x1.a39ef35793c76p-33;
  const double_vector low = fused_mul_add(s, hn::Add(hfsq, R), hn::Mul(kd, hn::Set(d, ln2_lo)));
  return hn::Add(hn::Mul(kd, hn::Set(d, ln2_hi)), hn::Sub(f, hn::Sub(hfsq, low)));
}

// Sine and cosine at once.
//   Lane types: float64; float32 through it (promoted, rounded once after)
//   Largest error: sine 2 ulp, cosine 1 ulp against the C library's sin and
//     cos; float32 1 ulp against sinf and cosf
//   Valid range: [0, 8], which holds the angles 2 pi u of uniforms u in (0, 1]
// x - n pi/2 with pi/2 in three parts
// (n p1 and n p2 exact), then polynomials on [-pi/4, pi/4]: sin r = r +
// r z S(z) and cos r = 1 - z/2 + z^2 C(z), z = r^2, S and C of degree 5.
HWY_INLINE void vector_sincos(double_vector x, double_vector* sine, double_vector* cosine) {
  const double_tag d;
  const bits_tag u;
  const double_vector n = hn::Round(hn::Mul(x, hn::Set(d, 0x1.45f306dc9c883p-1)));  // x 2/pi, to nearest
  const double_vector minus_n = hn::Neg(n);
  // n p1 and n p2 exact (31 and 32 bits times 3), their sums rounded as
  // fused multiply-adds would round them.
  const double_vector r1 = hn::Add(hn::Mul(minus_n, hn::Set(d, 0x1.921fb54400000p+0)), x);
  const double_vector r2 = hn::Add(hn::Mul(minus_n, hn::Set(d, 0x1.0b4611a600000p-34)), r1);
  const double_vector r = fused_mul_add(minus_n, hn::Set(d, 0x1.3198a2e037073p-69), r2);
  const double_vector z = hn::Mul(r, r);
  static constexpr double sine_terms[6] = {-0x1.5555555555549p-3, 0x1.111111110f881p-7,  -0x1.a01a019c126bfp-13,
                                           0x1.71de35787526fp-19, -0x1.ae5e66d57ed3dp-26, 0x1.5d932f75b6d41p-33};
  static constexpr double cosine_terms[6] = {0x1.555555555554cp-5,  -0x1.6c16c16c15184p-10, 0x1.a01a019cb26fbp-16,
                                             -0x1.27e4f80a76e30p-22, 0x1.1ee9ec481443bp-29,  -0x1.8faecf63f968bp-37};
  // At z <= (pi/4)^2 the products are small beside their sums' other terms:
  // the polynomials' pairs at most 0.031 of them, r z S at most 0.10 of r,
  // z^2 C at most 0.023 of 1 - z/2.
  const double_vector S = polynomial(z, sine_terms);
  const double_vector C = polynomial(z, cosine_terms);
  const double_vector sin_r = small_fused_mul_add(hn::Mul(r, z), S, r);
  const double_vector cos_r =
      small_fused_mul_add(hn::Mul(z, z), C, hn::Sub(hn::Set(d, 1.0), hn::Mul(hn::Set(d, 0.5), z)));
  // Quadrant q = n mod 4, from the bits of n + 2^52: odd q swaps sine and
  // cosine; bit 1 of q, and of q + 1, is the sign of the sine and cosine.
  const bits_vector q = hn::BitCast(u, hn::Add(n, hn::Set(d, 0x1p52)));
  const auto odd = hn::RebindMask(d, hn::Eq(hn::And(q, hn::Set(u, 1)), hn::Set(u, 1)));
  const bits_vector sine_sign = hn::ShiftLeft<62>(hn::And(q, hn::Set(u, 2)));
  const bits_vector cosine_sign = hn::ShiftLeft<62>(hn::And(hn::Add(q, hn::Set(u, 1)), hn::Set(u, 2)));
  *sine = hn::Xor(hn::IfThenElse(odd, cos_r, sin_r), hn::BitCast(d, sine_sign));
  *cosine = hn::Xor(hn::IfThenElse(odd, sin_r, cos_r), hn::BitCast(d, cosine_sign));
}

// ---------------------------------------------------------------------------
// Single precision through a rounding test. A float result is the double
// result of vector_log or vector_sincos rounded once; a cheaper double
// approximation, whose error (against those) is bounded, rounds to the same
// float wherever no float rounding boundary (a midpoint between two floats)
// lies within that bound of it. The functions below give the cheap results
// and whether every lane is clear of a boundary by a margin above the bound;
// a vector that is not takes the exact path. Tables, polynomials, bounds and
// margins come from scripts/rounding_test_tables.py; tests/
// lanes_rounding_test.cpp compares the floats over every argument the
// kernels pass, on every target that takes this path, and must be rerun
// when any of them changes. The operations are the target's own
// multiply-adds, fused or not: the bounds hold for both.

// The AVX-512 targets of 512-bit vectors (newer Highway versions add
// others).
#define KIV_LANES_AVX512_VECTORS (HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3 && HWY_MAX_BYTES == 64)

// Whether the rounding test takes the place of the exact functions for
// floats: where it was measured faster. AVX-512 looks its tables up in
// registers; SSE4 and SSSE3 leave out the exact emulation of the fused
// multiply-add. On AVX2 the tables' lookups cost more than the division
// and the longer polynomials they save: exponential floats were 0.72 times
// as fast with gathers, 0.78 with four permutes and three blends a lookup
// (AMD EPYC, Zen 5). NEON and the scalar target stay exact: no machine here
// times them.
#if KIV_LANES_AVX512_VECTORS || (HWY_ARCH_X86 && (HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3))
constexpr bool float_rounding_test = true;
#else
constexpr bool float_rounding_test = false;
#endif

// The multiply-add of the cheap functions.
struct plain_mul_add {
  double_vector operator()(double_vector a, double_vector x, double_vector b) const { return hn::MulAdd(a, x, b); }
};

// table[j] for j < 16 in each lane: AVX-512's two-table permute, else a
// gather.
HWY_INLINE double_vector lookup16(const double (&table)[16], bits_vector j) {
  const double_tag d;
#if KIV_LANES_AVX512_VECTORS
  return double_vector{_mm512_permutex2var_pd(hn::LoadU(d, table).raw, j.raw, hn::LoadU(d, table + 8).raw)};
#else
  return hn::GatherIndex(d, table, hn::BitCast(hn::RebindToSigned<double_tag>(), j));
#endif
}

// Lanes within `margin` doubles (steps of the bits as an integer) of a
// float rounding boundary: for doubles whose float is a normal number, the
// boundaries lie where the low 29 bits are 2^28. With them offset by
// 2^28 - margin, such lanes read below 2 margin + 1. Compared as 32-bit
// halves, whose upper ones are 0 on both sides (not below): SSSE3 has no
// 64-bit comparison.
template <std::uint64_t margin>
HWY_INLINE bool all_clear_of_float_boundaries(double_vector x) {
  const bits_tag u;
  const bits_vector offset =
      hn::And(hn::Add(hn::BitCast(u, x), hn::Set(u, (1ull << 28) + margin)), hn::Set(u, (1ull << 29) - 1));
  const bits_vector limit = hn::Set(u, 2 * margin + 1);
#if HWY_TARGET == HWY_SCALAR
  const hn::RebindToSigned<bits_tag> i;
#else
  const hn::Repartition<std::int32_t, bits_tag> i;
#endif
  return hn::AllFalse(i, hn::Lt(hn::BitCast(i, offset), hn::BitCast(i, limit)));
}

// Natural logarithm of floats, cheap, for the rounding test.
//   Lane types: float64 holding float32 values
//   Largest error: 752 doubles from vector_log (rounding test margin 3008)
//   Valid range: positive normal floats; proven on the kernels' uniforms
//     float(z) 2^-32
// x = 2^k m, m in [49/64, 49/32); j the top 4 bits of m's place above 49/64
// (8 intervals of width 1/32 below 1, 8 of 1/16 above; interval 7 holds 1,
// where inv = 1 and the logarithm's cancellation is exact). r = m inv_j - 1
// is exact (24 bits times 21, then Sterbenz), |r| <= 1/32; log x = k ln 2 -
// log inv_j + r - r^2/2 + r^3 Q(r).
constexpr std::uint64_t log_rounding_margin = 3008;
HWY_INLINE double_vector cheap_float_log(double_vector x) {
  const double_tag d;
  const bits_tag u;
  static constexpr double inv[16] = {
      0x1.47ae100000000p+0, 0x1.3b13b00000000p+0, 0x1.2f68500000000p+0, 0x1.2492500000000p+0,
      0x1.1a7b900000000p+0, 0x1.1111100000000p+0, 0x1.0842100000000p+0, 0x1.0000000000000p+0,
      0x1.e1e1e00000000p-1, 0x1.c71c800000000p-1, 0x1.af28600000000p-1, 0x1.9999a00000000p-1,
      0x1.8618600000000p-1, 0x1.745d200000000p-1, 0x1.642c800000000p-1, 0x1.5555600000000p-1};
  static constexpr double minus_log_inv[16] = {
      -0x1.f991aacb3b069p-3, -0x1.a93ecbc8ad9a3p-3, -0x1.5bf422b543aa2p-3, -0x1.117918227db7cp-3,
      -0x1.93358dd593a69p-4, -0x1.08597b59e3987p-4, -0x1.0415c89e74404p-5, 0x0.0p+0,
      0x1.f0a32c01163a6p-5,  0x1.e26ff6e2b12e6p-4,  0x1.5ff33f0a7a014p-3,  0x1.c8ff5c79a9e22p-3,
      0x1.1675cebaba62ep-2,  0x1.4618a421c6342p-2,  0x1.739d8f6bbd207p-2,  0x1.9f321ecbfa04cp-2};
  static constexpr double q_terms[5] = {0x1.55555552e9e69p-2, -0x1.fffff8d20ed26p-3, 0x1.9999f7d5d74a0p-3,
                                        -0x1.55ae21f8e583ap-3, 0x1.234b0bea5102fp-3};
  constexpr std::uint64_t o_bits = 0x3fe8800000000000ull;  // 49/64
  const bits_vector above = hn::Sub(hn::BitCast(u, x), hn::Set(u, o_bits));
  const bits_vector biased_k = hn::ShiftRight<52>(hn::Add(above, hn::Set(u, 1023ull << 52)));
  const bits_vector place = hn::And(above, hn::Set(u, 0x000fffffffffffffull));
  const double_vector m = hn::BitCast(d, hn::Add(place, hn::Set(u, o_bits)));
  const bits_vector j = hn::ShiftRight<48>(place);
  const double_vector kd =
      hn::Sub(hn::BitCast(d, hn::Or(biased_k, hn::Set(u, two_to_52_bits))), hn::Set(d, 0x1p52 + 1023.0));
  const double_vector r = hn::MulSub(m, lookup16(inv, j), hn::Set(d, 1.0));
  const double_vector q = polynomial(r, q_terms, plain_mul_add());
  const double_vector log1p_r = hn::MulAdd(hn::Mul(r, r), hn::MulAdd(r, q, hn::Set(d, -0.5)), r);
  return hn::Add(hn::MulAdd(kd, hn::Set(d, 0x1.62e42fefa39efp-1), lookup16(minus_log_inv, j)), log1p_r);
}

// Sine and cosine of floats, cheap, for the rounding test.
//   Lane types: float64 holding float32 values
//   Largest error: 2629 doubles from vector_sincos (rounding test margin 10516)
//   Valid range: [0, 2 pi + 1/4]; proven on the kernels' float angles
// j = x 8/pi to nearest, r = x - j pi/8 (j p1 exact, 5 bits times 30, and
// x less it exact), |r| <= pi/16; sin r = r + r z S(z), cos r - 1 = z C(z),
// z = r^2; then the sums of sector j, whose sines and cosines of 0 and 1 are
// exact, so that the results near the zeros of sine and cosine are sin r's.
constexpr std::uint64_t sincos_rounding_margin = 10516;
HWY_INLINE void cheap_float_sincos(double_vector x, double_vector* sine, double_vector* cosine) {
  const double_tag d;
  const bits_tag u;
  static constexpr double s_terms[3] = {-0x1.5555555456ab1p-3, 0x1.111107476e67fp-7, -0x1.9fac7f40af4e4p-13};
  static constexpr double c_terms[4] = {-0x1.ffffffffffd03p-2, 0x1.55555553dce06p-5, -0x1.6c16b305923a2p-10,
                                        0x1.9faad84841cccp-16};
  static constexpr double sector_sine[16] = {
      0x0.0p+0,              0x1.87de2a6aea963p-2,  0x1.6a09e667f3bcdp-1,  0x1.d906bcf328d46p-1,
      0x1.0000000000000p+0,  0x1.d906bcf328d46p-1,  0x1.6a09e667f3bcdp-1,  0x1.87de2a6aea963p-2,
      0x0.0p+0,              -0x1.87de2a6aea963p-2, -0x1.6a09e667f3bcdp-1, -0x1.d906bcf328d46p-1,
      -0x1.0000000000000p+0, -0x1.d906bcf328d46p-1, -0x1.6a09e667f3bcdp-1, -0x1.87de2a6aea963p-2};
  static constexpr double sector_cosine[16] = {
      0x1.0000000000000p+0,  0x1.d906bcf328d46p-1,  0x1.6a09e667f3bcdp-1,  0x1.87de2a6aea963p-2,
      0x0.0p+0,              -0x1.87de2a6aea963p-2, -0x1.6a09e667f3bcdp-1, -0x1.d906bcf328d46p-1,
      -0x1.0000000000000p+0, -0x1.d906bcf328d46p-1, -0x1.6a09e667f3bcdp-1, -0x1.87de2a6aea963p-2,
      0x0.0p+0,              0x1.87de2a6aea963p-2,  0x1.6a09e667f3bcdp-1,  0x1.d906bcf328d46p-1};
  // x 8/pi to nearest: plus 1.5 2^52, whose rounding leaves it whole and
  // whose low bits are then j's.
  const double_vector whole = hn::Set(d, 0x1.8p52);
  const double_vector biased_j = hn::MulAdd(x, hn::Set(d, 0x1.45f306dc9c883p+1), whole);
  const double_vector minus_j = hn::Sub(whole, biased_j);
  const double_vector r =
      hn::MulAdd(minus_j, hn::Set(d, 0x1.10b4611a62633p-32), hn::MulAdd(minus_j, hn::Set(d, 0x1.921fb54000000p-2), x));
  const bits_vector sector = hn::And(hn::BitCast(u, biased_j), hn::Set(u, 15));
  const double_vector z = hn::Mul(r, r);
  const double_vector sin_r = hn::MulAdd(hn::Mul(r, z), polynomial(z, s_terms, plain_mul_add()), r);
  const double_vector cos_r_less_1 = hn::Mul(z, polynomial(z, c_terms, plain_mul_add()));
  const double_vector s = lookup16(sector_sine, sector);
  const double_vector c = lookup16(sector_cosine, sector);
  *sine = hn::MulAdd(s, cos_r_less_1, hn::MulAdd(c, sin_r, s));
  *cosine = hn::MulAdd(c, cos_r_less_1, hn::NegMulAdd(s, sin_r, c));
}

// The float logarithm: the cheap one where every lane's rounding is clear,
// else vector_log.
HWY_INLINE double_vector float_log(double_vector x) {
  if constexpr (float_rounding_test) {
    const double_vector y = cheap_float_log(x);
    if (HWY_LIKELY(all_clear_of_float_boundaries<log_rounding_margin>(y))) return y;
  }
  return vector_log(x);
}

// The float sine and cosine: the cheap ones where every lane's rounding of
// both is clear, else vector_sincos.
HWY_INLINE void float_sincos(double_vector x, double_vector* sine, double_vector* cosine) {
  if constexpr (float_rounding_test) {
    cheap_float_sincos(x, sine, cosine);
    if (HWY_LIKELY(all_clear_of_float_boundaries<sincos_rounding_margin>(*sine) &&
                   all_clear_of_float_boundaries<sincos_rounding_margin>(*cosine))) {
      return;
    }
  }
  vector_sincos(x, sine, cosine);
}

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#endif  // KIV_LANES_MATH_INL_H_
