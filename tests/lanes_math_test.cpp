// The lane kernels' vector logarithm, sine and cosine against the C library:
// their largest errors in ulp stay within what kiv_lanes_math-inl.h states.
// A sample by default; KIV_LANES_MATH_SWEEP=full measures the stated figures
// (2 10^8 random doubles, and every float of the valid ranges).
#include <gtest/gtest.h>

#include <hwy/highway.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "kiv_lanes_math-inl.h"
#include "support.h"

namespace {

struct largest_errors {
  double log = 0, sine = 0, cosine = 0;
};

constexpr std::size_t max_lanes = HWY_MAX_BYTES / sizeof(double);

}  // namespace

// Compiled for the static target with its own options (on 64-bit ARM,
// Highway's NEON target has options of its own), called from plain code.
HWY_BEFORE_NAMESPACE();
namespace lanes_math_test {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
namespace math = kiv_lanes::HWY_NAMESPACE;

HWY_NOINLINE std::size_t lanes() { return hn::Lanes(math::double_tag()); }

// The functions on x[0 .. lanes - 1], their errors against log, sin and cos
// of the reference type R (double, or float for the single-precision path).
template <typename R>
HWY_NOINLINE void measure(const double* x, bool with_log, bool with_sincos, largest_errors& errors) {
  const math::double_tag d;
  HWY_ALIGN double log_x[max_lanes], sine[max_lanes], cosine[max_lanes];
  const auto v = hn::LoadU(d, x);
  hn::Store(math::vector_log(v), d, log_x);
  math::double_vector s, c;
  math::vector_sincos(v, &s, &c);
  hn::Store(s, d, sine);
  hn::Store(c, d, cosine);
  for (std::size_t i = 0; i < hn::Lanes(d); ++i) {
    const R xi = static_cast<R>(x[i]);
    if (with_log) errors.log = std::max(errors.log, ref::ulps_apart(static_cast<R>(log_x[i]), std::log(xi)));
    if (with_sincos) {
      errors.sine = std::max(errors.sine, ref::ulps_apart(static_cast<R>(sine[i]), std::sin(xi)));
      errors.cosine = std::max(errors.cosine, ref::ulps_apart(static_cast<R>(cosine[i]), std::cos(xi)));
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace lanes_math_test
HWY_AFTER_NAMESPACE();

namespace {

using lanes_math_test::HWY_NAMESPACE::measure;

bool full_sweep() {
  const char* sweep = std::getenv("KIV_LANES_MATH_SWEEP");
  return sweep != nullptr && std::strcmp(sweep, "full") == 0;
}

TEST(LanesMath, DoublesWithinTheirStatedErrors) {
  const std::size_t lanes = lanes_math_test::HWY_NAMESPACE::lanes();
  const long count = full_sweep() ? 200000000 : 1 << 21;
  std::mt19937_64 random(20261225);
  largest_errors errors;
  double x[max_lanes];
  for (long k = 0; k < count; k += static_cast<long>(lanes)) {
    // Logarithms of random normal numbers and of uniforms as the kernels make them.
    for (std::size_t i = 0; i < lanes; ++i) {
      if (k % 2 == 0) {
        const std::uint64_t bits = 0x0010000000000000ull + random() % (0x7fefffffffffffffull - 0x0010000000000000ull);
        std::memcpy(&x[i], &bits, sizeof bits);
      } else {
        x[i] = static_cast<double>(1 + random() % 4294967087ull) * 0x1.000000d00000bp-32;
      }
    }
    measure<double>(x, true, false, errors);
    for (std::size_t i = 0; i < lanes; ++i) x[i] = std::ldexp(static_cast<double>(random() >> 11), -50);  // [0, 8)
    measure<double>(x, false, true, errors);
  }
  EXPECT_LE(errors.log, 1.0);
  EXPECT_LE(errors.sine, 2.0);
  EXPECT_LE(errors.cosine, 1.0);
  std::printf("largest errors: log %.3f, sin %.3f, cos %.3f ulp\n", errors.log, errors.sine, errors.cosine);
}

// Single precision goes through double precision, rounded once at the end.
TEST(LanesMath, FloatsWithinTheirStatedErrors) {
  const std::size_t lanes = lanes_math_test::HWY_NAMESPACE::lanes();
  const std::uint32_t stride = full_sweep() ? 1 : 509;
  constexpr std::uint32_t smallest_normal = 0x00800000u, one = 0x3f800000u, eight = 0x41000000u;
  largest_errors errors;
  double x[max_lanes];
  std::size_t filled = 0;
  bool logs_in_batch = true;
  for (std::uint32_t bits = smallest_normal; bits < eight; bits += stride) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    x[filled++] = value;
    logs_in_batch = logs_in_batch && bits <= one;
    if (filled == lanes || bits + stride >= eight) {
      for (std::size_t i = filled; i < lanes; ++i) x[i] = 1.0;
      measure<float>(x, logs_in_batch, true, errors);
      filled = 0;
      logs_in_batch = true;
    }
  }
  EXPECT_LE(errors.log, 1.0);
  EXPECT_LE(errors.sine, 1.0);
  EXPECT_LE(errors.cosine, 1.0);
  std::printf("largest errors: logf %.3f, sinf %.3f, cosf %.3f ulp\n", errors.log, errors.sine, errors.cosine);
}

}  // namespace
