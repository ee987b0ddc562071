// The lane kernels of the CPU build against the one-thread kernels, on every
// instruction set the CPU supports and for 1, 2 and all worker threads; and
// the start states they derive from neighbours against the skip-ahead.
#include <gtest/gtest.h>

#include "kiv_lanes_targets.h"  // the library's targets, before Highway's headers
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "cpu_cuda/testing.h"
#include "kiv_gpu_rng_lanes.h"
#include "kernels.h"

namespace {

struct lane_case {
  int nb, nt, np;  // nt == 1: staged layout
};

// Shapes that fill no vector, odd counts, staged tails, a small launch,
// blocks whose last part (of 16 threads) is short, and runs of blocks with
// few values a thread: a lane a block with blocks left over, and blocks too
// large for that.
const lane_case cases[] = {
    {1, 2, 1},  {1, 1, 1},  {3, 2, 5},  {2, 3, 7},   {4, 5, 2},    {2, 65, 3},   {3, 64, 16},
    {256, 64, 1}, {5, 17, 9}, {3, 1, 1000}, {5, 1, 16}, {2, 1, 2047}, {4, 1, 4096}, {7, 1, 33},
    {3, 65, 20}, {19, 5, 3}, {20, 64, 8}, {9, 100, 7},
};

std::size_t elements(const lane_case& c) {
  if (c.nt != 1) return static_cast<std::size_t>(c.nb) * c.nt * c.np;
  return static_cast<std::size_t>(c.nb) * 64 * ((c.np - 1) / 1024 + 1) * 16;  // every element a block can reach
}

// The case's launch from the seeded state, on the lanes or one thread at a time.
template <typename T>
void launch(distribution_types distribution, const lane_case& c, bool lanes, device_buffer<T>& out) {
  cpu_cuda::testing::set_lanes(lanes);
  if (distribution == UNIFORM) kiv_gpu_mrg32k3a_uniform<T>(c.nb, c.nt, c.np, out.get());
  if (distribution == EXPONENTIAL) kiv_gpu_mrg32k3a_exponential<T>(c.nb, c.nt, c.np, out.get());
  if (distribution == NORMAL) kiv_gpu_mrg32k3a_normal<T>(c.nb, c.nt, c.np, out.get());
  cpu_cuda::testing::set_lanes(true);
}

template <typename T>
std::vector<T> generate(distribution_types distribution, const lane_case& c, bool lanes) {
  unsigned int seed1[3] = {4294967000u, 12, 345678}, seed2[3] = {9, 4294944000u, 77};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0x123456789abull);
  device_buffer<T> out(elements(c));
  launch(distribution, c, lanes, out);
  return out.download_with_guard();  // the guard too: neither path may write past the end
}

template <typename T>
using bits_of = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

template <typename T>
std::vector<bits_of<T>> bits(const std::vector<T>& values) {
  std::vector<bits_of<T>> out;
  for (T v : values) out.push_back(ref::bits_as<bits_of<T>>(v));
  return out;
}

constexpr double max_ulps = 8;

// The first lane result of each case, which every other instruction set and
// worker count must repeat bit for bit.
std::map<std::string, std::vector<std::uint64_t>> first_results;

template <typename T>
void check_every_case(const std::string& where) {
  for (distribution_types distribution : {UNIFORM, EXPONENTIAL, NORMAL}) {
    for (const lane_case& c : cases) {
      const std::string name = "distribution " + std::to_string(distribution) + ", " +
                               std::to_string(sizeof(T) * 8) + "-bit, nb " + std::to_string(c.nb) + " nt " +
                               std::to_string(c.nt) + " np " + std::to_string(c.np);
      const auto lanes = generate<T>(distribution, c, true);
      const auto lane_bits = bits(lanes);
      const std::vector<std::uint64_t> key(lane_bits.begin(), lane_bits.end());
      const auto seen = first_results.find(name);
      if (seen != first_results.end()) {
        ASSERT_TRUE(seen->second == key) << where << ", " << name << ": not the bits of the first run";
        continue;
      }
      first_results.emplace(name, key);
      const auto one_thread = generate<T>(distribution, c, false);
      ASSERT_EQ(one_thread.size(), lanes.size());
      const auto one_thread_bits = bits(one_thread);
      for (std::size_t i = 0; i < lanes.size(); ++i) {
        const bool written = lanes[i] != device_buffer<T>::sentinel_value();
        if (distribution == UNIFORM || !written) {
          ASSERT_EQ(lane_bits[i], one_thread_bits[i]) << where << ", " << name << ", element " << i << ": "
                                                       << lanes[i] << " vs " << one_thread[i];
        } else {
          ASSERT_LE(ref::ulps_apart(lanes[i], one_thread[i]), max_ulps)
              << where << ", " << name << ", element " << i << ": " << lanes[i] << " vs " << one_thread[i];
        }
      }
    }
  }
}

// Uniforms equal the one-thread path's; normal and exponential values are
// within max_ulps of them, and the same on every instruction set.
TEST(Lanes, SameValuesOnEveryInstructionSetAndWorkerCount) {
  const int all = cpu_cuda::testing::worker_count();
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (int workers : {1, 2, all}) {
      cpu_cuda::testing::set_worker_count(workers);
      const std::string where = std::string(hwy::TargetName(target)) + ", " + std::to_string(workers) + " workers";
      check_every_case<double>(where);
      check_every_case<float>(where);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
  cpu_cuda::testing::set_worker_count(all);
}

// A million values of each kind on the best instruction set: the largest
// distance from the one-thread path, over the whole range of the transforms.
template <typename T>
void check_large_sample(distribution_types distribution) {
  const lane_case c{256, 64, 64};
  const auto lanes = generate<T>(distribution, c, true);
  const auto one_thread = generate<T>(distribution, c, false);
  double largest = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    const double apart = ref::ulps_apart(lanes[i], one_thread[i]);
    if (apart > largest) {
      largest = apart;
      at = i;
    }
  }
  EXPECT_LE(largest, max_ulps) << "distribution " << distribution << ", " << sizeof(T) * 8 << "-bit, element " << at
                               << ": " << lanes[at] << " vs " << one_thread[at];
  testing::Test::RecordProperty("largest_ulps_" + std::to_string(distribution) + "_" + std::to_string(sizeof(T) * 8),
                 std::to_string(largest));
}

TEST(Lanes, NormalAndExponentialWithinTheirUlpsOfTheCLibrary) {
  for (distribution_types distribution : {EXPONENTIAL, NORMAL}) {
    check_large_sample<double>(distribution);
    check_large_sample<float>(distribution);
  }
}

// Launches large enough, on enough workers, to stream their result past the
// caches (where kiv_lanes_stream_workers lets them), into memory
// aligned for whole vectors, for 16-byte pieces only (as from malloc), and
// for neither: the same values as a launch that does not stream, and
// nothing written outside the result.
template <typename T>
void check_streamed(distribution_types distribution) {
  const int nb = 256, nt = 64;
  const int np = static_cast<int>(kiv_lanes_stream_bytes / (1ll * nb * nt * sizeof(T)));
  const std::size_t count = static_cast<std::size_t>(nb) * nt * np;
  // `blocks` blocks of the direct layout from position `offset` of the seeds' sequence.
  const auto launch = [&](int blocks, unsigned long long offset, T* out) {
    unsigned int seed1[3] = {71, 72, 73}, seed2[3] = {74, 75, 76};
    kiv_gpu_mrg32k3a_init(seed1, seed2, offset);
    if (distribution == UNIFORM) kiv_lanes_launch<UNIFORM, T>(blocks, nt, np, 0, false, out);
    if (distribution == EXPONENTIAL) kiv_lanes_launch<EXPONENTIAL, T>(blocks, nt, np, 0, false, out);
    if (distribution == NORMAL) kiv_lanes_launch<NORMAL, T>(blocks, nt, np, 0, false, out);
  };
  // The same values in blocks of 64 threads with np values, in pieces too
  // small to stream: a launch of one block per call, the block's own start.
  std::vector<T> expected(count);
  {
    device_buffer<T> piece(static_cast<std::size_t>(nt) * np);
    for (int b = 0; b < nb; ++b) {
      launch(1, 5 + 1ull * b * nt * np, piece.get());
      const auto values = piece.download();
      std::copy(values.begin(), values.end(), expected.begin() + static_cast<std::ptrdiff_t>(b) * nt * np);
    }
  }
  const std::size_t pieces = 16 / sizeof(T);
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (std::size_t offset : {std::size_t{0}, pieces, std::size_t{1}}) {
      device_buffer<T> out(offset + count);
      launch(nb, 5, out.get() + offset);
      const auto got = out.download_with_guard();
      const std::string where = std::string(hwy::TargetName(target)) + ", distribution " +
                                std::to_string(distribution) + ", " + std::to_string(sizeof(T) * 8) +
                                "-bit, offset " + std::to_string(offset);
      for (std::size_t i = 0; i < got.size(); ++i) {
        const bool inside = i >= offset && i < offset + count;
        const T want = inside ? expected[i - offset] : device_buffer<T>::sentinel_value();
        ASSERT_EQ(ref::bits_as<bits_of<T>>(got[i]), ref::bits_as<bits_of<T>>(want))
            << where << ", element " << i << ": " << got[i] << " vs " << want;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(Lanes, StreamedResultsEqualCachedOnes) {
  const int all = cpu_cuda::testing::worker_count();
  // Enough workers for every kind that streams.
  cpu_cuda::testing::set_worker_count(std::max({all, kiv_lanes_stream_workers<UNIFORM, double>(),
                                                kiv_lanes_stream_workers<EXPONENTIAL, double>()}));
  for (distribution_types distribution : {UNIFORM, EXPONENTIAL, NORMAL}) {
    check_streamed<double>(distribution);
    check_streamed<float>(distribution);
  }
  cpu_cuda::testing::set_worker_count(all);
}

// The extreme uniforms: u = 1 gives exactly +0 in both paths, the smallest u
// the largest magnitudes.
TEST(Lanes, ExtremeUniformsInTheTransforms) {
  for (const auto& [p1, p2] : {std::pair<std::uint64_t, std::uint64_t>{7, 7}, {1, 0}, {0, ref::m2 - 1}}) {
    for (bool lanes : {false, true}) {
      set_first_step(p1, p2);
      cpu_cuda::testing::set_lanes(lanes);
      device_buffer<double> exponential(2), normal(2);
      kiv_gpu_mrg32k3a_exponential<double>(1, 2, 1, exponential.get());
      kiv_gpu_mrg32k3a_normal<double>(1, 2, 1, normal.get());
      cpu_cuda::testing::set_lanes(true);
      const double x = exponential.download()[0];
      if (p1 == p2) {
        EXPECT_EQ(ref::bits_as<std::uint64_t>(x), 0u) << "log 1 is +0, lanes " << lanes;
        EXPECT_EQ(normal.download()[0], 0.0);
      } else {
        EXPECT_LE(ref::ulps_apart(x, std::log(ref::uniform_double(p1 > p2 ? p1 - p2 : p1 - p2 + ref::m1))), max_ulps);
      }
    }
  }
}

// Blocks of one thread, which the launch functions' direct layout never
// makes (nt = 1 is the staged layout) but the lane kernels serve as well.
template <distribution_types D>
void check_blocks_of_one_thread() {
  unsigned int seed1[3] = {5, 6, 7}, seed2[3] = {8, 9, 10};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 99);
  device_buffer<double> lanes(7 * 5), one_thread(7 * 5);
  kiv_lanes_launch<D, double>(7, 1, 5, 0, false, lanes.get());
  launch_direct<D, double>(7, 1, 5, one_thread.get());
  const auto got = lanes.download_with_guard();
  const auto expected = one_thread.download_with_guard();
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (D == UNIFORM || i >= 7 * 5) {
      ASSERT_EQ(got[i], expected[i]) << "distribution " << D << ", element " << i;
    } else {
      ASSERT_LE(ref::ulps_apart(got[i], expected[i]), max_ulps) << "distribution " << D << ", element " << i;
    }
  }
}

TEST(Lanes, DirectBlocksOfOneThread) {
  check_blocks_of_one_thread<UNIFORM>();
  check_blocks_of_one_thread<EXPONENTIAL>();
  check_blocks_of_one_thread<NORMAL>();
}

// Seed words at or above their moduli, used as given at offset 0: thread 0
// steps from them in the specified 32-bit arithmetic, every other thread
// from its skip-ahead (exact residues). Both paths give those values, in
// both layouts; at another offset every thread starts from residues.
struct raw_seeds {
  unsigned int seed1[3], seed2[3];
};
const raw_seeds unreduced_seeds[] = {{{4294967092u, 2, 3}, {4294944450u, 5, 6}},
                                     {{4294967295u, 4294967295u, 4294967295u}, {4294967295u, 4294944443u, 0}},
                                     {{mrg32k3a_m1, 0, 1}, {1, 2, mrg32k3a_m2}}};
const lane_case unreduced_shapes[] = {{4, 64, 4}, {3, 65, 20}, {2, 1, 2047}, {256, 64, 1}};

// The launch's values as the step-by-step recurrence gives them; uniform.
template <typename T>
std::vector<T> specified_uniforms(const raw_seeds& seed, unsigned long long offset, const lane_case& c) {
  const bool staged = c.nt == 1;
  const int threads = staged ? 64 : c.nt;
  const int np = staged ? ((c.np - 1) / 1024 + 1) * 16 : c.np;
  const std::size_t count = staged ? static_cast<std::size_t>(c.nb) * c.np : elements(c);
  std::vector<T> expected(count);
  for (int b = 0; b < c.nb; ++b) {
    for (int t = 0; t < threads; ++t) {
      const unsigned long long start = offset + 1ull * (b * threads + t) * np;
      std::uint32_t v1[3] = {seed.seed1[0], seed.seed1[1], seed.seed1[2]};
      std::uint32_t v2[3] = {seed.seed2[0], seed.seed2[1], seed.seed2[2]};
      if (start != 0) {
        const ref::state s = ref::advance(ref::from_seeds(seed.seed1, seed.seed2), start);
        for (int w = 0; w < 3; ++w) {
          v1[w] = static_cast<std::uint32_t>(s.v1[w]);
          v2[w] = static_cast<std::uint32_t>(s.v2[w]);
        }
      }
      for (int k = 0; k < np; ++k) {
        const std::uint32_t z = ref::specified_step(v1, v2);
        const T value = sizeof(T) == sizeof(double) ? static_cast<T>(ref::uniform_double(z))
                                                    : static_cast<T>(ref::uniform_float(z));
        const std::size_t position = static_cast<std::size_t>(start - offset) + k;
        if (!staged) expected[static_cast<std::size_t>(b) * threads * np + k * threads + t] = value;
        if (staged && position < count) expected[position] = value;
      }
    }
  }
  return expected;
}

template <typename T>
std::vector<T> launch_from(distribution_types distribution, const raw_seeds& seed, unsigned long long offset,
                           const lane_case& c, bool lanes) {
  unsigned int s1[3] = {seed.seed1[0], seed.seed1[1], seed.seed1[2]};
  unsigned int s2[3] = {seed.seed2[0], seed.seed2[1], seed.seed2[2]};
  kiv_gpu_mrg32k3a_init(s1, s2, offset);
  device_buffer<T> out(elements(c));
  launch(distribution, c, lanes, out);
  std::vector<T> got = out.download();
  if (c.nt == 1) got.resize(static_cast<std::size_t>(c.nb) * c.np);
  return got;
}

// Uniform values equal the recurrence on both paths; exponential and normal
// ones are within max_ulps between the paths, as for any seed.
template <typename T>
void check_unreduced_seeds() {
  for (const raw_seeds& seed : unreduced_seeds) {
    for (const unsigned long long offset : {0ull, 5ull}) {
      for (const lane_case& c : unreduced_shapes) {
        const std::string where = std::to_string(sizeof(T) * 8) + "-bit, seed1 word " +
                                  std::to_string(seed.seed1[0]) + ", offset " + std::to_string(offset) +
                                  ", shape " + std::to_string(c.nb) + "x" + std::to_string(c.nt) + "x" +
                                  std::to_string(c.np);
        const std::vector<T> expected = specified_uniforms<T>(seed, offset, c);
        EXPECT_EQ(launch_from<T>(UNIFORM, seed, offset, c, true), expected) << "lanes, " << where;
        EXPECT_EQ(launch_from<T>(UNIFORM, seed, offset, c, false), expected) << "one thread at a time, " << where;
        for (const distribution_types distribution : {EXPONENTIAL, NORMAL}) {
          const std::vector<T> lanes = launch_from<T>(distribution, seed, offset, c, true);
          const std::vector<T> one_thread = launch_from<T>(distribution, seed, offset, c, false);
          ASSERT_EQ(lanes.size(), one_thread.size());
          double largest = 0;
          for (std::size_t i = 0; i < lanes.size(); ++i) largest = std::max(largest, ref::ulps_apart(lanes[i], one_thread[i]));
          EXPECT_LE(largest, max_ulps) << "distribution " << distribution << ", " << where;
        }
      }
    }
  }
}

TEST(Lanes, SeedWordsAboveTheModuliGiveTheSpecifiedValuesOnBothPaths) {
  check_unreduced_seeds<double>();
  check_unreduced_seeds<float>();
}

TEST(Lanes, MoreThanOneInstructionSetIsTried) {
  // Every build targets at least its baseline and one vector set.
  EXPECT_GE(hwy::SupportedAndGeneratedTargets().size(), 2u);
}

// Each thread's start state from its neighbour's, against the skip-ahead to
// np * gid computed independently, up to the entry points' largest np.
TEST(Lanes, StartStatesFromNeighboursEqualTheSkipAhead) {
  unsigned int seed1[3] = {1, 4294967086u, 31337}, seed2[3] = {4294944442u, 0, 2718};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0);
  const ref::state start = ref::from_seeds(seed1, seed2);
  constexpr int count = 70;
  for (int np : {1, 2, 3, 16, 1000, 65535, 65536, 131071}) {
    for (unsigned int first : {0u, 1u, 16383u, 4294967295u - count}) {
      unsigned int v1[count][3];
      unsigned int v2[count][3];
      kiv_lanes_start_states(np, first, count, v1, v2);
      for (int i = 0; i < count; ++i) {
        const ref::state expected = ref::advance(start, static_cast<unsigned __int128>(np) * (first + i));
        for (int w = 0; w < 3; ++w) {
          ASSERT_EQ(v1[i][w], expected.v1[w]) << "np " << np << " thread " << first + i << " word " << w;
          ASSERT_EQ(v2[i][w], expected.v2[w]) << "np " << np << " thread " << first + i << " word " << w;
        }
      }
    }
  }
}

}  // namespace

namespace {

// FNV-1a of a launch's values, bit by bit.
template <typename T>
std::uint64_t digest(distribution_types distribution) {
  const lane_case c{64, 64, 256};  // 2^20 values in the direct layout
  std::vector<T> values = generate<T>(distribution, c, true);
  values.resize(elements(c));
  std::uint64_t h = 14695981039346656037ull;
  for (const auto word : bits(values)) {
    for (std::size_t byte = 0; byte < sizeof word; ++byte) {
      h = (h ^ ((static_cast<std::uint64_t>(word) >> (8 * byte)) & 0xffu)) * 1099511628211ull;
    }
  }
  return h;
}

}  // namespace

// The lane kernels' values, the same bits on every machine: recorded on
// x86-64 (AVX2 and AVX-512 alike), repeated by every other instruction set,
// 64-bit ARM's NEON included.
TEST(Lanes, SameBitsAsRecordedOnX86) {
  const struct {
    distribution_types distribution;
    bool doubles;
    std::uint64_t expected;
  } cases[] = {
      {UNIFORM, true, 0xadad60d2d35ba769ull},   {NORMAL, true, 0x0ffd38dee26bc6c9ull},
      {EXPONENTIAL, true, 0x73b6e301e6a5505full}, {NORMAL, false, 0xcf35e09c771de61cull},
      {EXPONENTIAL, false, 0x7b32b5642e0aac03ull},
  };
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const auto& k : cases) {
      const std::uint64_t got = k.doubles ? digest<double>(k.distribution) : digest<float>(k.distribution);
      EXPECT_EQ(got, k.expected) << hwy::TargetName(target) << ", distribution " << k.distribution << std::hex
                                 << ", got 0x" << got;
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The lanes' combined outputs where the residues sit at their edges, on
// every instruction set, against the plain recurrence: seeds whose first
// step gives both components' residues 0 (z = m1, the largest), the first
// component's 0 against the second's m2 - 1, and words at m - 1 and 0, each
// followed by a few hundred steps of the lanes' signed residues. Element k
// of a 1-thread staged launch is the sequence's value k.
TEST(Lanes, UniformsAtTheResiduesEdgesEqualThePlainRecurrence) {
  constexpr std::uint32_t m1 = ref::m1, m2 = ref::m2;
  const struct {
    unsigned int seed1[3], seed2[3];
  } seeds[] = {
      {{0, 0, 1}, {0, 7, 0}},                          // p1 = p2 = 0: z = m1
      {{0, 0, 5}, {1, 3, 0}},                          // p1 = 0, p2 = m2 - a23
      {{m1 - 1, m1 - 1, m1 - 1}, {m2 - 1, m2 - 1, m2 - 1}},
      {{m1 - 1, 0, m1 - 1}, {0, m2 - 1, 0}},
      {{1, 0, 0}, {0, 0, 1}},
  };
  constexpr int count = 1024;
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const auto& s : seeds) {
      unsigned int seed1[3] = {s.seed1[0], s.seed1[1], s.seed1[2]};
      unsigned int seed2[3] = {s.seed2[0], s.seed2[1], s.seed2[2]};
      const std::vector<std::uint32_t> z = ref::sequence(ref::from_seeds(seed1, seed2), count);
      kiv_gpu_mrg32k3a_init(seed1, seed2, 0);
      for (const lane_case c : {lane_case{1, 1, count}, lane_case{1, 16, count / 16}}) {
        device_buffer<double> out(elements(c));
        launch(UNIFORM, c, true, out);
        const std::vector<double> got = out.download_with_guard();
        for (int k = 0; k < count; ++k) {
          // Thread t's value j: sequence position t np + j, at element j nt + t in the direct layout.
          const int element = c.nt == 1 ? k : k % c.np * c.nt + k / c.np;
          ASSERT_EQ(ref::bits_as<std::uint64_t>(got[static_cast<std::size_t>(element)]),
                    ref::bits_as<std::uint64_t>(ref::uniform_double(z[static_cast<std::size_t>(k)])))
              << hwy::TargetName(target) << ", seeds " << seed1[0] << " " << seed1[1] << " " << seed1[2] << " / "
              << seed2[0] << " " << seed2[1] << " " << seed2[2] << ", nt " << c.nt << ", position " << k;
        }
      }
    }
    EXPECT_EQ(ref::sequence(ref::from_seeds(seeds[0].seed1, seeds[0].seed2), 1)[0], m1);
  }
  hwy::SetSupportedTargetsForTest(0);
}
