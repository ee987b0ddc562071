// The lane kernels' fused multiply-add on every instruction set this build
// makes, against the C library's fma, bit for bit: the instruction, or its
// emulation where an instruction set has none. Random operands over a wide
// range of magnitudes, and operands built to catch a double rounding: sums
// that fall on a tie but for the product's rounding error, exact products
// whose last bit is half an ulp of the rounded one, and sums that cancel the
// product. The same for the form whose product is at most an eighth of the
// sum's other term, at that bound and at the ties it must round through.
#include <gtest/gtest.h>

#include "kiv_lanes_targets.h"  // the library's targets, before Highway's headers
#include <hwy/targets.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "lanes_fma_test.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include "kiv_lanes_math-inl.h"

HWY_BEFORE_NAMESPACE();
namespace lanes_fma_test {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
namespace math = kiv_lanes::HWY_NAMESPACE;

// r[i] = fused(a[i], x[i], b[i]) for i < n, n a multiple of 8.
template <class Fused>
HWY_INLINE void on_lanes(Fused fused, const double* a, const double* x, const double* b, double* r, std::size_t n) {
  const math::double_tag d;
  for (std::size_t i = 0; i < n; i += hn::Lanes(d)) {
    hn::StoreU(fused(hn::LoadU(d, a + i), hn::LoadU(d, x + i), hn::LoadU(d, b + i)), d, r + i);
  }
}

void FusedMulAdd(const double* a, const double* x, const double* b, double* r, std::size_t n) {
  on_lanes([](auto ai, auto xi, auto bi) { return math::fused_mul_add(ai, xi, bi); }, a, x, b, r, n);
}

void SmallFusedMulAdd(const double* a, const double* x, const double* b, double* r, std::size_t n) {
  on_lanes([](auto ai, auto xi, auto bi) { return math::small_fused_mul_add(ai, xi, bi); }, a, x, b, r, n);
}

}  // namespace HWY_NAMESPACE
}  // namespace lanes_fma_test
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lanes_fma_test {
HWY_EXPORT(FusedMulAdd);
HWY_EXPORT(SmallFusedMulAdd);

namespace {

struct operands {
  std::vector<double> a, x, b;
  void add(double ai, double xi, double bi) {
    a.push_back(ai);
    x.push_back(xi);
    b.push_back(bi);
  }
};

// A double of `bits` random significant bits, times 2^exponent, either sign.
double random_double(std::mt19937_64& random, int bits, int exponent) {
  const std::uint64_t significand = (random() >> (64 - bits)) | (std::uint64_t{1} << (bits - 1));
  const double magnitude = std::ldexp(static_cast<double>(significand), exponent - bits + 1);
  return random() & 1 ? -magnitude : magnitude;
}

// A sum on a tie but for the product's error: b a random double of ulp u,
// a = 1 + j 2^-k and x = (u/2) below_one, below_one = 1 - j 2^-k, either
// sign, so that a x = (u/2)(1 - j^2 2^-2k) rounds to u/2 itself.
struct tie_trap {
  double a, x, b, u, below_one;
};

tie_trap near_tie(std::mt19937_64& random, std::uniform_int_distribution<int>& exponent) {
  tie_trap t;
  t.b = random_double(random, 53, exponent(random));
  t.u = std::ldexp(1.0, std::ilogb(t.b) - 52);
  const int k = 37 + static_cast<int>(random() % 9);
  const double j = static_cast<double>(1 + random() % 1000);
  t.a = 1.0 + std::ldexp(j, -k);
  t.below_one = 1.0 - std::ldexp(j, -k);
  t.x = (random() & 1 ? 0.5 : -0.5) * t.u * t.below_one;
  return t;
}

operands cases() {
  std::mt19937_64 random(20270102);
  std::uniform_int_distribution<int> exponent(-200, 200);
  operands o;
  for (int i = 0; i < 400000; ++i) {
    const double a = random_double(random, 53, exponent(random));
    const double x = random_double(random, 53, exponent(random) / 2);
    const int near = std::ilogb(a * x);
    o.add(a, x, random_double(random, 53, near + exponent(random) % 60));  // sums of every weight
    o.add(a, x, -(a * x));                                                  // the product's error alone
    o.add(a, x, random_double(random, 53, near));                          // cancellation
  }
  // Exact products of 54 bits, whose last bit is half an ulp of the rounded
  // product, against sums that put the result at or next to a tie.
  for (int i = 0; i < 400000; ++i) {
    const double a = random_double(random, 27, exponent(random) / 4);
    const double x = random_double(random, 27, exponent(random) / 4);
    const double p = a * x;
    const double ulp = std::ldexp(1.0, std::ilogb(p) - 52);
    for (int k : {-2, -1, 1, 2}) o.add(a, x, k * ulp);
    o.add(a, x, std::ldexp(random_double(random, 53, 0), std::ilogb(p) + 1));
    o.add(a, x, -p + std::ldexp(random_double(random, 20, 0), std::ilogb(p) - 60));
  }
  // Sums that land exactly on a tie but for the product's error: b an odd or
  // even double, a x = (u/2)(1 - j^2 2^-2k) for u the ulp of b, rounded to
  // u/2 itself. Adding the rounded error to the tie separately rounds the
  // tie to even, where the exact sum lies off it.
  for (int i = 0; i < 400000; ++i) {
    const tie_trap t = near_tie(random, exponent);
    o.add(t.a, t.x, t.b);
    o.add(t.x, t.a, t.b);
  }
  // The kernels' own magnitudes: coefficients and arguments of the
  // polynomials, near one and near zero.
  for (int i = 0; i < 200000; ++i) {
    std::uniform_real_distribution<double> small(-1.0, 1.0);
    o.add(small(random), small(random) * 0.03, small(random));
    o.add(small(random) * 1e-10, small(random), small(random) * 1e-20);
  }
  while (o.a.size() % 8 != 0) o.add(1.0, 1.0, 1.0);
  return o;
}

using fused_function = void (*)(const double*, const double*, const double*, double*, std::size_t);

// Every target's results of `fused` on o against the C library's fma, bit
// for bit; the first few differences reported. `fused` dispatches to the
// target chosen when it is called.
void expect_every_target_rounds_once(const operands& o, const char* name, fused_function fused) {
  const std::size_t n = o.a.size();
  std::vector<double> expected(n);
  for (std::size_t i = 0; i < n; ++i) expected[i] = std::fma(o.a[i], o.x[i], o.b[i]);
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    std::vector<double> got(n);
    fused(o.a.data(), o.x.data(), o.b.data(), got.data(), n);
    int wrong = 0;
    for (std::size_t i = 0; i < n && wrong < 5; ++i) {
      if (std::memcmp(&got[i], &expected[i], sizeof(double)) != 0) {
        ++wrong;
        ADD_FAILURE() << hwy::TargetName(target) << ": " << name << "(" << std::hexfloat << o.a[i] << ", " << o.x[i]
                      << ", " << o.b[i] << ") gave " << got[i] << ", expected " << expected[i];
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(LanesFma, EveryTargetRoundsOnceAsTheCLibrary) {
  expect_every_target_rounds_once(cases(), "fused_mul_add",
                                  [](const double* a, const double* x, const double* b, double* r, std::size_t n) {
                                    HWY_DYNAMIC_DISPATCH(FusedMulAdd)(a, x, b, r, n);
                                  });
}

// Operands whose rounded product is at most an eighth of the sum's other
// term, |a x| <= |b| / 8.
operands small_product_cases() {
  std::mt19937_64 random(20270103);
  std::uniform_int_distribution<int> exponent(-200, 200);
  operands o;
  const auto add_small = [&](double a, double x, double b) {
    if (std::fabs(a * x) <= std::fabs(b) / 8) o.add(a, x, b);
  };
  for (int i = 0; i < 400000; ++i) {
    // Random products, and b from the bound's edge (2^3 to 2^4 times the
    // product) to far above it.
    const double a = random_double(random, 53, exponent(random));
    const double x = random_double(random, 53, exponent(random) / 2);
    const int near = std::ilogb(a * x);
    add_small(a, x, random_double(random, 53, near + 3 + static_cast<int>(random() % 60)));
    add_small(a, x, random_double(random, 53, near + 3));
    add_small(a, x, random_double(random, 53, near + 4));
    // At the bound: b = 8 a x rounded, and its neighbours beyond.
    const double p = a * x;
    add_small(a, x, 8 * p);
    add_small(a, x, std::nextafter(8 * p, 16 * p));
    add_small(a, x, -8 * p);
  }
  // Exact products of 54 bits with b 2^3 to 2^5 times them: the final ulp is
  // then 4 to 16 of the product's, so that the sums land on ties, and next
  // to them, often.
  for (int i = 0; i < 400000; ++i) {
    const double a = random_double(random, 27, exponent(random) / 4);
    const double x = random_double(random, 27, exponent(random) / 4);
    const int near = std::ilogb(a * x);
    for (int k : {3, 4, 5}) add_small(a, x, random_double(random, 53, near + k));
  }
  // Sums on a tie but for the product's error, as in cases(): b odd or
  // even, a x = (u/2)(1 - j^2 2^-2k), u the ulp of b. And b a power of two
  // with a x toward zero by about u/4, the tie below it, where the ulp
  // halves: (u/4)(1 - 2^-54 j^2 ...) rounds to u/4 from within, (u/4)(1 +
  // 2^-54 + 2^-80) from beyond, which the tie's rounding to even gets wrong.
  for (int i = 0; i < 400000; ++i) {
    const tie_trap t = near_tie(random, exponent);
    add_small(t.a, t.x, t.b);
    add_small(t.x, t.a, t.b);
    const double power = std::copysign(std::ldexp(1.0, std::ilogb(t.b)), t.b);
    const double quarter = std::copysign(0.25, -t.b) * t.u;
    add_small(t.a, quarter * t.below_one, power);
    add_small(1.0 + 0x1p-27, quarter * (1.0 - 0x1p-27 + 0x1p-53), power);
  }
  // The kernels' own: coefficients near one, arguments below 0.62.
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 200000; ++i) add_small(unit(random) * 0.2, unit(random) * 0.62, unit(random));
  while (o.a.size() % 8 != 0) o.add(1.0, 1.0, 8.0);
  return o;
}

TEST(LanesFma, SmallProductsRoundOnceAsTheCLibrary) {
  expect_every_target_rounds_once(small_product_cases(), "small_fused_mul_add",
                                  [](const double* a, const double* x, const double* b, double* r, std::size_t n) {
                                    HWY_DYNAMIC_DISPATCH(SmallFusedMulAdd)(a, x, b, r, n);
                                  });
}

}  // namespace
}  // namespace lanes_fma_test
#endif  // HWY_ONCE
