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
template <int N>
HWY_INLINE double_vector polynomial(double_vector x, const double (&c)[N]) {
  const double_tag d;
  double_vector terms[N];
  for (int i = 0; i < N; ++i) terms[i] = hn::Set(d, c[i]);
  double_vector power = x;
  for (int n = N; n > 1; n = (n + 1) / 2) {
    for (int i = 0; i < n / 2; ++i) terms[i] = small_fused_mul_add(terms[2 * i + 1], power, terms[2 * i]);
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

}  // namespace HWY_NAMESPACE
}  // namespace kiv_lanes
HWY_AFTER_NAMESPACE();

#endif  // KIV_LANES_MATH_INL_H_
