// The lane kernels' logarithm, sine and cosine on every instruction set this
// build makes, against the scalar target's, bit for bit, on the kernels' own
// arguments: the uniforms and angles, double and single precision, of the
// combined outputs z = 1 .. m1. The scalar target takes the C library's fma
// where the others take the instruction or its emulation. A sample by
// default: z in steps of a prime, and every z near where the logarithm's
// reduction changes k or the angle's reduction changes its quadrant, where
// the polynomials' arguments are largest or the reduced angle smallest.
// KIV_LANES_MATH_SWEEP=full takes every z, on all cores (an hour of one
// core).
#include <gtest/gtest.h>

#include "kiv_lanes_targets.h"  // the library's targets, before Highway's headers
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "lanes_math_targets_test.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include "kiv_lanes_math-inl.h"

HWY_BEFORE_NAMESPACE();
namespace lanes_math_targets_test {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
namespace math = kiv_lanes::HWY_NAMESPACE;

// log x[i], sin x[i] and cos x[i] for i < n, n a multiple of 8.
void Transforms(const double* x, std::size_t n, double* log_x, double* sine, double* cosine) {
  const math::double_tag d;
  for (std::size_t i = 0; i < n; i += hn::Lanes(d)) {
    const auto v = hn::LoadU(d, x + i);
    hn::StoreU(math::vector_log(v), d, log_x + i);
    math::double_vector s, c;
    math::vector_sincos(v, &s, &c);
    hn::StoreU(s, d, sine + i);
    hn::StoreU(c, d, cosine + i);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace lanes_math_targets_test
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "support.h"

namespace lanes_math_targets_test {
HWY_EXPORT(Transforms);

namespace {

// f(begin, end) over [0, n) cut in multiples of 8, on `threads` threads.
template <class F>
void in_parallel(std::size_t n, unsigned threads, F&& f) {
  const std::size_t per_thread = (n / threads + 7) / 8 * 8;
  std::vector<std::thread> running;
  for (std::size_t begin = 0; begin < n; begin += per_thread) {
    running.emplace_back([&f, begin, end = std::min(n, begin + per_thread)] { f(begin, end); });
  }
  for (auto& t : running) t.join();
}

// The arguments of z's values: its double and single uniforms (the
// logarithm's), its double and single angles (the sine's and cosine's),
// the single ones promoted, as the kernels promote them. Each goes through
// all three functions; the comparison is what matters, not the range.
constexpr std::size_t arguments_per_z = 4;
void set_arguments(std::uint32_t z, double* x) {
  x[0] = ref::uniform_double(z);
  x[1] = ref::uniform_float(z);
  x[2] = static_cast<double>(z) * ref::angle_scale(0.0);
  x[3] = static_cast<float>(z) * ref::angle_scale(0.0f);
}

struct results {
  std::vector<double> log, sine, cosine;
  void resize(std::size_t n) {
    log.resize(n);
    sine.resize(n);
    cosine.resize(n);
  }
  bool operator==(const results& o) const {
    const std::size_t bytes = log.size() * sizeof(double);
    return std::memcmp(log.data(), o.log.data(), bytes) == 0 && std::memcmp(sine.data(), o.sine.data(), bytes) == 0 &&
           std::memcmp(cosine.data(), o.cosine.data(), bytes) == 0;
  }
};

// The functions on x by the target chosen now, into r.
void transforms(const std::vector<double>& x, unsigned threads, results& r) {
  r.resize(x.size());
  in_parallel(x.size(), threads, [&](std::size_t begin, std::size_t end) {
    HWY_DYNAMIC_DISPATCH(Transforms)(x.data() + begin, end - begin, r.log.data() + begin, r.sine.data() + begin,
                                     r.cosine.data() + begin);
  });
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The buffers of a comparison, kept from one to the next: fresh pages cost
// as much as the work.
struct workspace {
  std::vector<double> x;
  results expected, got;
};

// Every target's results on z's arguments against the scalar target's;
// the first few differences reported.
void expect_every_target_as_scalar(const std::vector<std::uint32_t>& zs, unsigned threads, workspace& w) {
  std::vector<double>& x = w.x;
  x.assign((zs.size() * arguments_per_z + 7) / 8 * 8, 0.5);
  in_parallel(zs.size(), threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) set_arguments(zs[i], &x[i * arguments_per_z]);
  });
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();  // before one is chosen
  hwy::SetSupportedTargetsForTest(HWY_SCALAR);
  const results& expected = w.expected;
  transforms(x, threads, w.expected);
  int compared = 0;
  for (const std::int64_t target : targets) {
    if (target == HWY_SCALAR) continue;
    ++compared;
    hwy::SetSupportedTargetsForTest(target);
    const results& got = w.got;
    transforms(x, threads, w.got);
    if (got == expected) continue;
    int wrong = 0;
    for (std::size_t i = 0; i < x.size() && wrong < 5; ++i) {
      const char* names[3] = {"log", "sin", "cos"};
      const double g[3] = {got.log[i], got.sine[i], got.cosine[i]};
      const double e[3] = {expected.log[i], expected.sine[i], expected.cosine[i]};
      for (int f = 0; f < 3; ++f) {
        if (!same_bits(g[f], e[f])) {
          ++wrong;
          ADD_FAILURE() << hwy::TargetName(target) << ": " << names[f] << "(" << std::hexfloat << x[i] << ") gave "
                        << g[f] << ", the scalar target " << e[f] << " (z = " << std::dec
                        << zs[std::min(i / arguments_per_z, zs.size() - 1)] << ")";
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
  ASSERT_GT(compared, 0) << "no target beside the scalar one";
}

bool full_sweep() {
  const char* sweep = std::getenv("KIV_LANES_MATH_SWEEP");
  return sweep != nullptr && std::strcmp(sweep, "full") == 0;
}

// The z within `reach` of where z times `scale` crosses `edge`.
void add_near(double edge, double scale, std::uint32_t reach, std::vector<std::uint32_t>& zs) {
  const double centre = std::round(edge / scale);
  for (double z = centre - reach; z <= centre + reach; ++z) {
    if (z >= 1 && z <= static_cast<double>(ref::m1)) zs.push_back(static_cast<std::uint32_t>(z));
  }
}

TEST(LanesMathTargets, EveryTargetGivesTheScalarTargetsBitsOnTheKernelsArguments) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  workspace w;
  if (full_sweep()) {
    constexpr std::uint64_t chunk = 1 << 20;
    for (std::uint64_t first = 1; first <= ref::m1; first += chunk) {
      std::vector<std::uint32_t> zs(std::min(chunk, ref::m1 + 1 - first));
      for (std::size_t i = 0; i < zs.size(); ++i) zs[i] = static_cast<std::uint32_t>(first + i);
      expect_every_target_as_scalar(zs, threads, w);
      if (HasFailure()) return;
    }
    return;
  }
  std::vector<std::uint32_t> zs;
  for (std::uint64_t z = 1; z <= ref::m1; z += 4093) zs.push_back(static_cast<std::uint32_t>(z));
  zs.push_back(static_cast<std::uint32_t>(ref::m1));
  const double uniform_scale = ref::uniform_double(1);
  const double angle_scale = ref::angle_scale(0.0);
  // The logarithm's k changes where u crosses sqrt(1/2) 2^-j, its
  // polynomial's argument largest on either side.
  for (int j = 0; j < 32; ++j) add_near(std::ldexp(std::sqrt(0.5), -j), uniform_scale, 2048, zs);
  // The angle's quadrant changes at odd multiples of pi/4, where the reduced
  // angle is largest; at multiples of pi/2 it is smallest.
  for (int k = 1; k <= 8; ++k) add_near(k * std::atan(1.0), angle_scale, 2048, zs);
  expect_every_target_as_scalar(zs, threads, w);
}

}  // namespace
}  // namespace lanes_math_targets_test
#endif  // HWY_ONCE
