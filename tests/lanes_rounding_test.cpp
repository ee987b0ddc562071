// The lane kernels' float logarithm, sine and cosine through the rounding
// test, over every argument the kernels pass them: the uniforms float(z)
// 2^-32 and the distinct angles float(z) times the angle's scale, z = 1 ..
// m1. On every target of this build that takes the rounding test, each
// float result (float_log, float_sincos, rounded) has the exact path's bits
// (vector_log, vector_sincos, rounded), and each cheap result lies within
// the error its function states of the exact one: the proof of the tables
// and polynomials of scripts/rounding_test_tables.py, to be rerun whenever
// they change.
#include <gtest/gtest.h>

#include "kiv_lanes_targets.h"  // the library's targets, before Highway's headers
#include <hwy/targets.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "lanes_rounding_test.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include "kiv_lanes_math-inl.h"

#ifndef LANES_ROUNDING_TEST_ONCE
#define LANES_ROUNDING_TEST_ONCE
namespace lanes_rounding_test {
// A chunk's results, lane by lane.
struct results {
  std::vector<float> path[3];       // the kernels' floats: log, sin, cos
  std::vector<double> exact[3];     // the exact path's doubles
  std::vector<double> cheap[3];     // the cheap functions' doubles
  std::uint64_t unclear_vectors[2] = {0, 0};  // vectors not clear of a boundary: log, sine and cosine
  void resize(std::size_t n) {
    for (int f = 0; f < 3; ++f) {
      path[f].resize(n);
      exact[f].resize(n);
      cheap[f].resize(n);
    }
  }
};
}  // namespace lanes_rounding_test
#endif

HWY_BEFORE_NAMESPACE();
namespace lanes_rounding_test {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
namespace math = kiv_lanes::HWY_NAMESPACE;

bool TakesRoundingTest() { return math::float_rounding_test; }

std::size_t Lanes() { return hn::Lanes(math::double_tag()); }

// The functions on x[0 .. n), n a multiple of the lanes: the logarithm if
// `logarithm`, else sine and cosine.
void Evaluate(const float* x, std::size_t n, bool logarithm, results* r) {
  const math::double_tag d;
  const hn::Rebind<float, math::double_tag> f;
  for (std::size_t i = 0; i < n; i += hn::Lanes(d)) {
    const math::double_vector v = hn::PromoteTo(d, hn::LoadU(f, x + i));
    if (logarithm) {
      hn::StoreU(hn::DemoteTo(f, math::float_log(v)), f, r->path[0].data() + i);
      hn::StoreU(math::vector_log(v), d, r->exact[0].data() + i);
      const math::double_vector cheap = math::cheap_float_log(v);
      hn::StoreU(cheap, d, r->cheap[0].data() + i);
      r->unclear_vectors[0] += !math::all_clear_of_float_boundaries<math::log_rounding_margin>(cheap);
    } else {
      math::double_vector s, c;
      math::float_sincos(v, &s, &c);
      hn::StoreU(hn::DemoteTo(f, s), f, r->path[1].data() + i);
      hn::StoreU(hn::DemoteTo(f, c), f, r->path[2].data() + i);
      math::vector_sincos(v, &s, &c);
      hn::StoreU(s, d, r->exact[1].data() + i);
      hn::StoreU(c, d, r->exact[2].data() + i);
      math::cheap_float_sincos(v, &s, &c);
      hn::StoreU(s, d, r->cheap[1].data() + i);
      hn::StoreU(c, d, r->cheap[2].data() + i);
      r->unclear_vectors[1] += !(math::all_clear_of_float_boundaries<math::sincos_rounding_margin>(s) &&
                                 math::all_clear_of_float_boundaries<math::sincos_rounding_margin>(c));
    }
  }
}

// Whether every lane of x[0 .. lanes) is clear of the float rounding
// boundaries by the logarithm's margin (`logarithm`), else by the sine and
// cosine's.
bool AllClear(const double* x, bool logarithm) {
  const math::double_vector v = hn::LoadU(math::double_tag(), x);
  return logarithm ? math::all_clear_of_float_boundaries<math::log_rounding_margin>(v)
                   : math::all_clear_of_float_boundaries<math::sincos_rounding_margin>(v);
}

}  // namespace HWY_NAMESPACE
}  // namespace lanes_rounding_test
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "support.h"

namespace lanes_rounding_test {
HWY_EXPORT(TakesRoundingTest);
HWY_EXPORT(Lanes);
HWY_EXPORT(Evaluate);
HWY_EXPORT(AllClear);

namespace {

// The distinct float(z), z = 1 .. m1: the integers to 2^24, then every
// float above it to 2^32 (float(m1)), 2^24 + 2^26 in all.
constexpr std::uint64_t distinct_floats = (1ull << 24) + (1ull << 26);
float float_of_z(std::uint64_t i) {
  if (i < (1ull << 24)) return static_cast<float>(i + 1);
  return ref::bits_as<float>(static_cast<std::uint32_t>(0x4b800000u + (i - (1ull << 24) + 1)));  // above 2^24
}

constexpr const char* names[3] = {"log", "sin", "cos"};
// The cheap functions' stated largest errors, in doubles (kiv_lanes_math-inl.h).
constexpr std::int64_t stated_errors[3] = {752, 2629, 2629};

// Doubles between a and b, of one sign.
std::int64_t doubles_apart(double a, double b) {
  const std::int64_t d = ref::bits_as<std::int64_t>(a) - ref::bits_as<std::int64_t>(b);
  return d < 0 ? -d : d;
}

struct sweep_outcome {
  std::uint64_t arguments[2] = {0, 0};
  std::uint64_t unclear_vectors[2] = {0, 0};
  std::int64_t largest_apart[3] = {0, 0, 0};
  std::vector<std::string> mismatches;  // the first few
  std::uint64_t mismatch_count = 0;
};

// The chunk of arguments from `first`: uniforms, or the angles (consecutive
// repeats dropped: z's angles grow with float(z)), padded to whole vectors.
void arguments(std::uint64_t first, std::uint64_t count, bool logarithm, std::size_t lanes, std::vector<float>& x) {
  x.clear();
  for (std::uint64_t i = first; i < first + count; ++i) {
    const float fz = float_of_z(i);
    const float a = logarithm ? fz * ref::bits_as<float>(0x2F800000u) : fz * ref::angle_scale(0.0f);
    if (logarithm || x.empty() || a != x.back()) x.push_back(a);
  }
  while (x.size() % lanes != 0) x.push_back(x.back());
}

void check(const std::vector<float>& x, bool logarithm, const results& r, sweep_outcome& o) {
  for (int f = logarithm ? 0 : 1; f < (logarithm ? 1 : 3); ++f) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      const float exact = static_cast<float>(r.exact[f][i]);
      if (ref::bits_as<std::uint32_t>(exact) != ref::bits_as<std::uint32_t>(r.path[f][i])) {
        if (o.mismatches.size() < 5) {
          std::ostringstream s;
          s << names[f] << "(" << std::hexfloat << x[i] << ") gave " << r.path[f][i] << ", the exact path " << exact
            << " (cheap " << r.cheap[f][i] << ", exact double " << r.exact[f][i] << ")";
          o.mismatches.push_back(s.str());
        }
        ++o.mismatch_count;
      }
      o.largest_apart[f] = std::max(o.largest_apart[f], doubles_apart(r.cheap[f][i], r.exact[f][i]));
    }
  }
}

// Every argument through the target chosen now, on `threads` threads.
sweep_outcome sweep(unsigned threads) {
  const std::size_t lanes = HWY_DYNAMIC_DISPATCH(Lanes)();
  constexpr std::uint64_t chunk = 1 << 16;
  std::atomic<std::uint64_t> next{0};
  std::mutex joined;
  sweep_outcome total;
  std::vector<std::thread> running;
  for (unsigned t = 0; t < threads; ++t) {
    running.emplace_back([&] {
      sweep_outcome mine;
      std::vector<float> x;
      results r;
      for (std::uint64_t first; (first = next.fetch_add(chunk)) < distinct_floats;) {
        const std::uint64_t count = std::min(chunk, distinct_floats - first);
        for (bool logarithm : {true, false}) {
          arguments(first, count, logarithm, lanes, x);
          r.resize(x.size());
          r.unclear_vectors[0] = r.unclear_vectors[1] = 0;
          HWY_DYNAMIC_DISPATCH(Evaluate)(x.data(), x.size(), logarithm, &r);
          check(x, logarithm, r, mine);
          mine.arguments[logarithm ? 0 : 1] += x.size();
          mine.unclear_vectors[logarithm ? 0 : 1] += r.unclear_vectors[logarithm ? 0 : 1];
        }
      }
      const std::lock_guard<std::mutex> lock(joined);
      for (int k = 0; k < 2; ++k) {
        total.arguments[k] += mine.arguments[k];
        total.unclear_vectors[k] += mine.unclear_vectors[k];
      }
      for (int f = 0; f < 3; ++f) total.largest_apart[f] = std::max(total.largest_apart[f], mine.largest_apart[f]);
      total.mismatch_count += mine.mismatch_count;
      for (auto& m : mine.mismatches) {
        if (total.mismatches.size() < 5) total.mismatches.push_back(m);
      }
    });
  }
  for (auto& t : running) t.join();
  return total;
}

TEST(LanesRounding, EveryFloatArgumentGivesTheExactPathsBitsOnEveryTarget) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  int swept = 0;
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    if (!HWY_DYNAMIC_DISPATCH(TakesRoundingTest)()) continue;
    ++swept;
    const sweep_outcome o = sweep(threads);
    const std::size_t lanes = HWY_DYNAMIC_DISPATCH(Lanes)();
    EXPECT_EQ(o.mismatch_count, 0u) << hwy::TargetName(target);
    for (const std::string& m : o.mismatches) ADD_FAILURE() << hwy::TargetName(target) << ": " << m;
    for (int f = 0; f < 3; ++f) {
      EXPECT_LE(o.largest_apart[f], stated_errors[f]) << hwy::TargetName(target) << ": " << names[f];
    }
    std::printf("%s: %llu logarithms, %llu angles; largest errors log %lld, sin %lld, cos %lld doubles; "
                "exact path for %.2e of the log vectors, %.2e of the sine and cosine vectors (%zu lanes)\n",
                hwy::TargetName(target), static_cast<unsigned long long>(o.arguments[0]),
                static_cast<unsigned long long>(o.arguments[1]), static_cast<long long>(o.largest_apart[0]),
                static_cast<long long>(o.largest_apart[1]), static_cast<long long>(o.largest_apart[2]),
                static_cast<double>(o.unclear_vectors[0]) * lanes / o.arguments[0],
                static_cast<double>(o.unclear_vectors[1]) * lanes / o.arguments[1], lanes);
  }
  hwy::SetSupportedTargetsForTest(0);
  if (swept == 0) GTEST_SKIP() << "no target of this build takes the rounding test";
}

// The rounding test's edge: a double `margin` doubles from a float rounding
// boundary (the midpoint of two floats) is not clear of it, one a double
// further is; on both sides of the boundary, for both signs, at the top of
// a binade, in every lane among clear ones, on every target of the build.
TEST(LanesRounding, ALaneIsClearOfABoundaryFromOneDoubleBeyondTheMargin) {
  struct margin_case {
    bool logarithm;
    std::int64_t margin;  // as kiv_lanes_math-inl.h states it
  };
  const margin_case margins[] = {{true, 3008}, {false, 10516}};
  const float floats[] = {1.0f, -1.5f, 0x1.fffffep0f, 0x1.0p-32f, -0x1.921fb6p2f};
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    const std::size_t lanes = HWY_DYNAMIC_DISPATCH(Lanes)();
    for (const margin_case& m : margins) {
      for (const float f : floats) {
        // Half a float step beyond f, away from zero: the low 29 bits of the
        // double are 2^28.
        const std::int64_t midpoint = ref::bits_as<std::int64_t>(static_cast<double>(f)) | (std::int64_t{1} << 28);
        for (const std::int64_t apart : {-m.margin - 1, -m.margin, m.margin, m.margin + 1}) {
          const bool clear = apart == -m.margin - 1 || apart == m.margin + 1;
          for (std::size_t lane = 0; lane < lanes; ++lane) {
            std::vector<double> x(lanes, static_cast<double>(f));  // a float itself is clear
            x[lane] = ref::bits_as<double>(midpoint + apart);
            EXPECT_EQ(HWY_DYNAMIC_DISPATCH(AllClear)(x.data(), m.logarithm), clear)
                << hwy::TargetName(target) << ": " << std::hexfloat << x[lane] << ", " << apart
                << " doubles from the midpoint above " << f << ", lane " << lane << " of " << lanes
                << (m.logarithm ? " (logarithm)" : " (sine and cosine)");
          }
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
}  // namespace lanes_rounding_test
#endif  // HWY_ONCE
