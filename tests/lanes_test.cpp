// The lane kernels of the CPU build against the one-thread kernels: the same
// values, bit for bit, on every instruction set the CPU supports and for 1,
// 2 and all worker threads; and the start states they derive from
// neighbours against the skip-ahead.
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <string>
#include <type_traits>
#include <vector>

#include "cpu_cuda/testing.h"
#include "kiv_gpu_rng_lanes.h"
#include "support.h"

namespace {

struct lane_case {
  int nb, nt, np;  // nt == 1: staged layout
};

// Shapes that fill no vector, odd counts, staged tails and a small launch.
const lane_case cases[] = {
    {1, 2, 1},  {1, 1, 1},  {3, 2, 5},  {2, 3, 7},   {4, 5, 2},    {2, 65, 3},   {3, 64, 16},
    {256, 64, 1}, {5, 17, 9}, {3, 1, 1000}, {5, 1, 16}, {2, 1, 2047}, {4, 1, 4096}, {7, 1, 33},
};

std::size_t elements(const lane_case& c) {
  if (c.nt != 1) return static_cast<std::size_t>(c.nb) * c.nt * c.np;
  return static_cast<std::size_t>(c.nb) * 64 * ((c.np - 1) / 1024 + 1) * 16;  // every element a block can reach
}

template <typename T>
std::vector<T> generate(distribution_types distribution, const lane_case& c, bool lanes) {
  unsigned int seed1[3] = {4294967000u, 12, 345678}, seed2[3] = {9, 4294944000u, 77};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0x123456789abull);
  cpu_cuda::testing::set_lanes(lanes);
  device_buffer<T> out(elements(c));
  if (distribution == UNIFORM) kiv_gpu_mrg32k3a_uniform<T>(c.nb, c.nt, c.np, out.get());
  if (distribution == EXPONENTIAL) kiv_gpu_mrg32k3a_exponential<T>(c.nb, c.nt, c.np, out.get());
  if (distribution == NORMAL) kiv_gpu_mrg32k3a_normal<T>(c.nb, c.nt, c.np, out.get());
  cpu_cuda::testing::set_lanes(true);
  return out.download_with_guard();  // the guard too: neither path may write past the end
}

template <typename T>
using bits_of = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

template <typename T>
void check_every_case(const std::string& where) {
  for (distribution_types distribution : {UNIFORM, EXPONENTIAL, NORMAL}) {
    for (const lane_case& c : cases) {
      const auto one_thread = generate<T>(distribution, c, false);
      const auto lanes = generate<T>(distribution, c, true);
      ASSERT_EQ(one_thread.size(), lanes.size());
      for (std::size_t i = 0; i < lanes.size(); ++i) {
        // Compared as bits: NaN sentinels and signed zeros count too.
        ASSERT_EQ(ref::bits_as<bits_of<T>>(lanes[i]), ref::bits_as<bits_of<T>>(one_thread[i]))
            << where << ", distribution " << distribution << ", " << sizeof(T) * 8 << "-bit, nb " << c.nb
            << " nt " << c.nt << " np " << c.np << ", element " << i << ": " << lanes[i] << " vs " << one_thread[i];
      }
    }
  }
}

TEST(Lanes, SameValuesAsOneThreadOnEveryInstructionSetAndWorkerCount) {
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

TEST(Lanes, MoreThanOneInstructionSetIsTried) {
  // The x86-64 build targets at least its baseline and one vector set.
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
