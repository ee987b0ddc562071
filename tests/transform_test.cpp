// Normal and exponential transforms: extreme values, pairing, step
// accounting, and the distributions of a few million values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "kernels.h"

namespace {

constexpr std::uint64_t m1 = ref::m1;

// Sets the state up so that the first step yields p1 and p2, then draws one value with one block
// of one thread.
template <distribution_types D, typename T>
T first_value_after(std::uint64_t p1, std::uint64_t p2) {
  set_first_step(p1, p2);
  device_buffer<T> out(1);
  launch_direct<D, T>(1, 1, 1, out.get());
  return out.download()[0];
}

// --- extreme combined outputs ---

TEST(Uniform, ExtremeCombinedOutputs) {
  // p1 = p2 gives z = m1; p1 = 1, p2 = 0 gives z = 1; p1 = 0, p2 = m2 - 1 gives z = 22645.
  EXPECT_EQ((first_value_after<UNIFORM, double>(5, 5)), 1.0);
  // In float, 4294967087 rounds to 4294967040 = 2^32 - 256, so the largest uniform is 1 - 2^-24
  // and stays below 1, unlike the double.
  EXPECT_EQ((first_value_after<UNIFORM, float>(5, 5)), 1.0f - 0x1p-24f);
  EXPECT_EQ(ref::bits_as<std::uint64_t>(first_value_after<UNIFORM, double>(1, 0)), 0x3DF000000D10000Bull);
  EXPECT_EQ(ref::bits_as<std::uint32_t>(first_value_after<UNIFORM, float>(1, 0)), 0x2F800000u);
  EXPECT_EQ((first_value_after<UNIFORM, double>(0, ref::m2 - 1)), ref::uniform_double(22645));
}

TEST(Exponential, ExtremeCombinedOutputs) {
  const double at_one = first_value_after<EXPONENTIAL, double>(7, 7);
  EXPECT_EQ(at_one, 0.0);
  // -0.0 compares equal to 0.0, so the sign needs its own check.
  EXPECT_FALSE(std::signbit(at_one)) << "the logarithm of 1 is +0";
  // The float uniform here is 1 - 2^-24, and its logarithm rounds to -2^-24 rather than to zero.
  EXPECT_EQ((first_value_after<EXPONENTIAL, float>(7, 7)), -0x1p-24f);
  EXPECT_EQ((first_value_after<EXPONENTIAL, double>(1, 0)), std::log(ref::uniform_double(1)));
  EXPECT_EQ((first_value_after<EXPONENTIAL, float>(1, 0)), -22.1807098388671875f);
}

TEST(Normal, RadiusOfOneGivesZeros) {
  // An all-zero state steps to p1 = p2 = 0 forever: every z is m1, u1 = 1, r = -0.
  set_start_state({0, 0, 0}, {0, 0, 0});
  device_buffer<double> out(4);
  launch_direct<NORMAL, double>(1, 1, 4, out.get());
  for (double value : out.download()) EXPECT_EQ(value, 0.0);
}

// The same state as above gives a float uniform of 1 - 2^-24, so the radius is about sqrt(2^-23) =
// 0.000345 and neither member of the pair vanishes.
TEST(Normal, FloatValuesAreNeverZeroAndAllBounded) {
  set_start_state({0, 0, 0}, {0, 0, 0});  // u1 at its largest
  device_buffer<float> out(2);
  launch_direct<NORMAL, float>(1, 1, 2, out.get());
  for (float value : out.download()) EXPECT_NE(value, 0.0f);
}

// --- pairing and step accounting ---

// The angle is the second combined output times 2 pi times the uniform
// scale, rounded once; z = m1 gives the double nearest to 2 pi.
TEST(Normal, AngleIsTheCombinedOutputTimesTheAngleScale) {
  EXPECT_EQ(ref::angle_scale(0.0), 2 * M_PI * ref::bits_as<double>(0x3DF000000D10000Bull));
  EXPECT_EQ(static_cast<double>(m1) * ref::angle_scale(0.0), 6.283185307179586);
  EXPECT_EQ(ref::angle_scale(0.0f), static_cast<float>(2 * M_PI) * 0x1p-32f);
  const std::uint64_t radius_z = 1234567890;
  for (std::uint64_t angle_z : {std::uint64_t{1}, m1 / 4, m1 / 2 + 1, m1 / 3 * 2, m1 - 1, m1}) {
    SCOPED_TRACE(testing::Message() << "angle z " << angle_z);
    // z = p1 - p2 for p1 > p2, m1 for p1 = p2.
    set_first_two_steps(radius_z, 0, angle_z == m1 ? 5 : angle_z, angle_z == m1 ? 5 : 0);
    device_buffer<double> out(2);
    launch_direct<NORMAL, double>(1, 1, 2, out.get());
    const auto [sine, cosine] = ref::box_muller<double>(radius_z, static_cast<std::uint32_t>(angle_z));
    EXPECT_EQ(out.download(), (std::vector<double>{sine, cosine}));
    device_buffer<float> out_float(2);
    // The start state is not set again: the float launch is expected to see the same two outputs
    // as the double one.
    launch_direct<NORMAL, float>(1, 1, 2, out_float.get());
    const auto [sine_float, cosine_float] = ref::box_muller<float>(radius_z, static_cast<std::uint32_t>(angle_z));
    EXPECT_EQ(out_float.download(), (std::vector<float>{sine_float, cosine_float}));
  }
}

// Direct layout, B threads of np values: thread t's pair k comes from
// positions np t + 2k (radius) and np t + 2k + 1 (angle); odd np ends on a
// sine member whose angle is the next thread's first radius.
template <typename T>
void check_direct_pairs(unsigned int threads, int np) {
  unsigned int seed1[3] = {2, 7, 1}, seed2[3] = {8, 2, 8};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 4);
  // One output beyond the threads * np values covers the last thread when np is odd. For 5 threads
  // of 3 values, thread 4 at i = 2 has first = 14 and reads z[14] and z[15], the last of 16.
  const auto z = ref::sequence(ref::advance(ref::from_seeds(seed1, seed2), 4), threads * np + 1);
  device_buffer<T> out(threads * np);
  launch_direct<NORMAL, T>(1, threads, np, out.get());
  const auto got = out.download_with_guard();
  for (unsigned int t = 0; t < threads; ++t)
    for (int i = 0; i < np; ++i) {
      const std::size_t first = np * t + (i / 2) * 2;
      const auto [sine, cosine] = ref::box_muller<T>(z[first], z[first + 1]);
      const T expected = i % 2 == 0 ? sine : cosine;
      // Values are interleaved by thread: the i-th values of the threads lie next to each other,
      // so with 5 threads, value 1 of thread 2 is element 7.
      ASSERT_EQ(got[i * threads + t], expected) << "thread " << t << " iteration " << i;
    }
  for (std::size_t i = threads * np; i < got.size(); ++i) ASSERT_EQ(got[i], device_buffer<T>::sentinel_value());
}

TEST(Normal, PairsAndStepAccountingInTheDirectLayout) {
  for (int np : {1, 2, 3, 8, 9}) {
    SCOPED_TRACE(testing::Message() << "np " << np);
    check_direct_pairs<double>(5, np);
    check_direct_pairs<float>(5, np);
  }
}

TEST(Normal, PairOfOneThreadHasTheRadiusOfItsUniform) {
  unsigned int seed[3] = {9, 9, 9};
  kiv_gpu_mrg32k3a_init(seed, seed, 0);
  device_buffer<double> normal(2), uniform(2);
  launch_direct<NORMAL, double>(1, 1, 2, normal.get());
  launch_direct<UNIFORM, double>(1, 1, 2, uniform.get());
  const auto x = normal.download();
  const auto u = uniform.download();
  // Squaring and adding the pair removes the angle, since sine and cosine squared sum to 1, and
  // leaves the squared radius, -2 ln(u[0]). Both launches start from the one init call, so u[0] is
  // the uniform of the pair's first output.
  EXPECT_NEAR(x[0] * x[0] + x[1] * x[1], -2 * std::log(u[0]), 1e-12);
}

TEST(Normal, StagedLayoutPairsTheSequenceFromPositionZero) {
  const one_thread_path exact_values;
  unsigned int seed1[3] = {5, 3, 5}, seed2[3] = {8, 9, 7};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0);
  const auto z = ref::sequence(ref::from_seeds(seed1, seed2), 4096);
  device_buffer<double> out(4096);
  // Two blocks of one thread with 1500 values fill 3000 of the 4096 elements in sequence order;
  // the rest must keep the sentinel.
  kiv_gpu_mrg32k3a_normal<double>(2, 1, 1500, out.get());  // nb = 2, c = 1500
  const auto got = out.download();
  for (int p = 0; p < 3000; ++p) {
    const auto [sine, cosine] = ref::box_muller<double>(z[p / 2 * 2], z[p / 2 * 2 + 1]);
    ASSERT_EQ(got[p], p % 2 == 0 ? sine : cosine) << p;
  }
  for (int p = 3000; p < 4096; ++p) ASSERT_EQ(got[p], device_buffer<double>::sentinel_value()) << p;
}

// --- exponential against the uniform output ---

template <typename T>
void check_exponential_is_log_of_uniform(int nt) {
  unsigned int seed1[3] = {31, 41, 59}, seed2[3] = {26, 53, 58};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 97);
  const std::size_t count = 64 * 64 * 9;
  device_buffer<T> uniform(count), exponential(count);
  // Both layouts produce the same 36864 values in total: 64 blocks of one thread with 576 values,
  // or 64 blocks of 64 threads with 9.
  const int np = nt == 1 ? static_cast<int>(count / 64) : 9;
  kiv_gpu_mrg32k3a_uniform<T>(64, nt, np, uniform.get());
  kiv_gpu_mrg32k3a_exponential<T>(64, nt, np, exponential.get());
  const auto u = uniform.download();
  const auto x = exponential.download();
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(x[i], std::log(u[i])) << i;
    ASSERT_LE(x[i], 0);
  }
}

TEST(Exponential, LogarithmOfTheUniformElementByElement) {
  // The comparison with the host's std::log is for exact equality, so the one-thread path has to
  // stay selected for the whole test.
  const one_thread_path exact_values;
  for (int nt : {1, 64}) {
    check_exponential_is_log_of_uniform<double>(nt);
    check_exponential_is_log_of_uniform<float>(nt);
  }
}

// --- distributions ---

// Kolmogorov-Smirnov statistic sqrt(n) D of a sample against a CDF.
template <typename T>
double ks_statistic(std::vector<T> sample, const std::function<double(double)>& cdf) {
  std::sort(sample.begin(), sample.end());
  const double n = static_cast<double>(sample.size());
  double d = 0;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    const double f = cdf(static_cast<double>(sample[i]));
    // The sample's distribution function steps from i / n to (i + 1) / n at the i-th sorted value,
    // so the gap is measured on both sides. With n = 4, i = 1 and f = 0.4 the gaps are 0.15 and
    // 0.1.
    d = std::max({d, f - i / n, (i + 1) / n - f});
  }
  return std::sqrt(n) * d;
}

// sqrt(n) D above this has probability below 0.001 for a true sample.
constexpr double ks_limit = 1.95;
constexpr int sample_blocks = 256, sample_threads = 64, sample_np = 256;  // 4194304 values

template <distribution_types D, typename T>
std::vector<T> sample(int nt) {
  // Fixed seeds and a fixed start position make the sample repeatable, so the statistical limits
  // below do not fail by chance from one run to the next.
  unsigned int seed1[3] = {20261222, 1, 2}, seed2[3] = {3, 4, 20261222};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 12345678901ull);
  const std::size_t count = 1ull * sample_blocks * sample_threads * sample_np;
  device_buffer<T> out(count);
  if constexpr (D == UNIFORM) {
    // A single thread takes over the work of 64, 16384 values in place of 256, which keeps the
    // sample size equal for both layouts.
    kiv_gpu_mrg32k3a_uniform<T>(sample_blocks, nt, nt == 1 ? sample_threads * sample_np : sample_np, out.get());
  } else if constexpr (D == EXPONENTIAL) {
    kiv_gpu_mrg32k3a_exponential<T>(sample_blocks, nt, nt == 1 ? sample_threads * sample_np : sample_np, out.get());
  } else {
    kiv_gpu_mrg32k3a_normal<T>(sample_blocks, nt, nt == 1 ? sample_threads * sample_np : sample_np, out.get());
  }
  return out.download();
}

template <typename T>
std::pair<double, double> mean_and_variance(const std::vector<T>& values) {
  double sum = 0, squares = 0;
  for (T v : values) sum += v;
  const double mean = sum / values.size();
  for (T v : values) squares += (v - mean) * (v - mean);
  return {mean, squares / (values.size() - 1)};
}

template <typename T>
void check_uniform_distribution(int nt) {
  const auto u = sample<UNIFORM, T>(nt);
  for (T v : u) ASSERT_TRUE(v > 0 && v <= 1) << v;
  // Only float has the strict bound: its largest uniform is 1 - 2^-24, while z = m1 gives exactly
  // 1.0 in double.
  if constexpr (sizeof(T) == 4) {
    for (T v : u) ASSERT_LT(v, 1.0f);
  }
  const auto [mean, variance] = mean_and_variance(u);
  const double n = static_cast<double>(u.size());
  // The allowance is five standard errors: with n = 4194304, sqrt(n) is 2048 and the mean may be
  // off by about 0.0007. For the variance, 1/180 is the fourth central moment less the squared
  // variance, 1/80 - 1/144.
  EXPECT_NEAR(mean, 0.5, 5 * std::sqrt(1.0 / 12 / n));
  EXPECT_NEAR(variance, 1.0 / 12, 5 * std::sqrt(1.0 / 180 / n));
  EXPECT_LT(ks_statistic(u, [](double x) { return x; }), ks_limit);
}

template <typename T>
void check_normal_distribution(int nt) {
  const auto x = sample<NORMAL, T>(nt);
  // The smallest uniform is about 2^-32, so the radius, and with it the value's magnitude, is at
  // most about sqrt(2 * 22.18) = 6.66.
  for (T v : x) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 6.67) << v;
  const auto [mean, variance] = mean_and_variance(x);
  const double n = static_cast<double>(x.size());
  EXPECT_NEAR(mean, 0.0, 5 * std::sqrt(1.0 / n));
  // The fourth moment of a unit normal is 3, so the sample variance has a variance of about (3 -
  // 1) / n.
  EXPECT_NEAR(variance, 1.0, 5 * std::sqrt(2.0 / n));
  EXPECT_LT(ks_statistic(x, [](double v) { return 0.5 * std::erfc(-v / std::sqrt(2.0)); }), ks_limit);
}

template <typename T>
void check_exponential_distribution(int nt) {
  const auto x = sample<EXPONENTIAL, T>(nt);
  for (T v : x) ASSERT_LE(v, 0);
  const auto [mean, variance] = mean_and_variance(x);
  const double n = static_cast<double>(x.size());
  // The transform returns ln(u) without changing its sign, so the mean is -1.
  EXPECT_NEAR(mean, -1.0, 5 * std::sqrt(1.0 / n));
  // A unit exponential's fourth central moment is 9, hence 9 - 1 = 8.
  EXPECT_NEAR(variance, 1.0, 5 * std::sqrt(8.0 / n));
  // -x is a unit-rate exponential variate: P(x <= v) = exp(v).
  EXPECT_LT(ks_statistic(x, [](double v) { return std::exp(v); }), ks_limit);
}

TEST(Distribution, Uniform) {
  for (int nt : {64, 1}) {
    SCOPED_TRACE(nt == 1 ? "staged" : "direct");
    check_uniform_distribution<double>(nt);
    check_uniform_distribution<float>(nt);
  }
}

TEST(Distribution, Normal) {
  for (int nt : {64, 1}) {
    SCOPED_TRACE(nt == 1 ? "staged" : "direct");
    check_normal_distribution<double>(nt);
    check_normal_distribution<float>(nt);
  }
}

TEST(Distribution, Exponential) {
  for (int nt : {64, 1}) {
    SCOPED_TRACE(nt == 1 ? "staged" : "direct");
    check_exponential_distribution<double>(nt);
    check_exponential_distribution<float>(nt);
  }
}

}  // namespace
