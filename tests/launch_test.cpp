// The launch functions: layout choice, staged counts, wrappers, and the
// report and exit of a failed launch.
#include <gtest/gtest.h>

#include "kernels.h"

namespace {

using launch_function_double = void (*)(int, int, int, double*);
using launch_function_float = void (*)(int, int, int, float*);

// Pairs the two instantiations of a launch template with the wrappers that should match them, so
// that one table drives both the wrapper test and the failure test.
struct launch_template {
  const char* name;
  // The line number that the report of a failed launch prints for this template. The death test
  // matches it literally, so it has to follow the number in the library's message.
  int number;
  launch_function_double as_double;
  launch_function_float as_float;
  launch_function_double wrapper_double;
  launch_function_float wrapper_float;
};

const launch_template templates[] = {
    {"kiv_gpu_mrg32k3a_uniform", 430, kiv_gpu_mrg32k3a_uniform<double>, kiv_gpu_mrg32k3a_uniform<float>,
     kiv_gpu_mrg32k3a_uniformD, kiv_gpu_mrg32k3a_uniformS},
    {"kiv_gpu_mrg32k3a_exponential", 445, kiv_gpu_mrg32k3a_exponential<double>, kiv_gpu_mrg32k3a_exponential<float>,
     kiv_gpu_mrg32k3a_exponentialD, kiv_gpu_mrg32k3a_exponentialS},
    {"kiv_gpu_mrg32k3a_normal", 461, kiv_gpu_mrg32k3a_normal<double>, kiv_gpu_mrg32k3a_normal<float>,
     kiv_gpu_mrg32k3a_normalD, kiv_gpu_mrg32k3a_normalS},
};

// Puts the generator at the same start each time: two launches that each follow this call draw
// from the same sequence positions. The offset 793 is repeated as a literal in the staged test's
// reference state, and the two must change together.
void seed_fixed() {
  unsigned int seed1[3] = {14, 15, 92}, seed2[3] = {65, 35, 89};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 793);
}

// Seeds, launches and returns the buffer with its guard. The launch is not told `count`, so a
// caller has to size it for everything the shape writes. A larger count leaves a tail in which
// stray writes show up.
template <typename T>
std::vector<T> generate(void (*launch)(int, int, int, T*), int nb, int nt, int np, std::size_t count) {
  seed_fixed();
  device_buffer<T> out(count);
  launch(nb, nt, np, out.get());
  return out.download_with_guard();
}

// Direct launches made by hand bypass generate(), which is why they need their own seed_fixed()
// first.
TEST(LaunchInterface, EntryPointLaunchIsTheDirectKernel) {
  // nb = 256, nt = 64, np = 1: the 16384 values in sequence order.
  seed_fixed();
  device_buffer<double> direct(16384);
  launch_direct<UNIFORM, double>(256, 64, 1, direct.get());
  EXPECT_EQ(generate(kiv_gpu_mrg32k3a_uniform<double>, 256, 64, 1, 16384), direct.download_with_guard());
}

// nt = 2 is the smallest thread count above the staged case nt = 1, so this pins the boundary
// between the layouts. The buffer holds 2 x 2 x 7 = 28 values.
TEST(LaunchInterface, TwoThreadsTakeTheDirectPath) {
  seed_fixed();
  device_buffer<float> direct(2 * 2 * 7);
  launch_direct<NORMAL, float>(2, 2, 7, direct.get());
  EXPECT_EQ(generate(kiv_gpu_mrg32k3a_normal<float>, 2, 2, 7, 28), direct.download_with_guard());
}

TEST(LaunchInterface, StagedPathRoundsNpUpAndBoundsByN) {
  struct staged_count {
    int nb, np;
  };
  // Caller's np -> kernel np 16 (0..1024), 32 (1025..2048), ...; N = nb np in all cases.
  for (const auto& c : {staged_count{1, 1024}, staged_count{3, 1025}, staged_count{2, 1500}, staged_count{1, 1},
                        staged_count{2, 3000}, staged_count{1, 0}}) {
    SCOPED_TRACE(testing::Message() << "nb " << c.nb << ", np " << c.np);
    const std::size_t N = 1ull * c.nb * c.np;
    // What the kernel would fill if it ignored N: 1024 elements per block for each started 1024 of
    // np. For nb = 3, np = 1025 that is 1024 x 3 x 2 = 6144, while N = 3075, so 3069 elements have
    // to stay untouched. np = 0 still counts as one step, which gives 1024 elements, none of them
    // to be written.
    const std::size_t room = 1024ull * c.nb * ((c.np + 1023) / 1024 + (c.np == 0));
    seed_fixed();
    // The reference reaches offset 793 by advancing the seeded state, independently of the
    // library's own initialisation.
    const ref::state start = ref::advance(ref::from_seeds(std::array<unsigned int, 3>{14, 15, 92}.data(),
                                                          std::array<unsigned int, 3>{65, 35, 89}.data()),
                                          793);
    const auto z = ref::sequence(start, N);
    const auto got = generate(kiv_gpu_mrg32k3a_uniform<double>, c.nb, 1, c.np, room);
    // Runs over got.size() rather than N, so the unused room is checked along with whatever guard
    // the download appends.
    for (std::size_t p = 0; p < got.size(); ++p) {
      if (p < N) {
        ASSERT_EQ(got[p], ref::uniform_double(z[p])) << p;
      } else {
        ASSERT_EQ(got[p], device_buffer<double>::sentinel_value()) << p;
      }
    }
  }
}

TEST(LaunchInterface, StagedEqualsDirectWithOneThreadPerBlock) {
  // nb = 2, c = 1500: the staged kernel (np 32, N 3000) writes what 2 blocks of one thread write.
  const one_thread_path exact_logarithms;
  seed_fixed();
  device_buffer<double> direct(3000);
  launch_direct<UNIFORM, double>(2, 1, 1500, direct.get());
  // The layouts agree here because with one thread per block, block b draws positions 1500 b to
  // 1500 b + 1499 and stores them at the same indices: block 1 starts at element 1500 with
  // position 1500. With more threads per block the direct layout interleaves them and this
  // equality would not hold.
  EXPECT_EQ(generate(kiv_gpu_mrg32k3a_uniform<double>, 2, 1, 1500, 3000), direct.download_with_guard());
  seed_fixed();
  device_buffer<float> direct_log(3000);
  launch_direct<EXPONENTIAL, float>(2, 1, 1500, direct_log.get());
  EXPECT_EQ(generate(kiv_gpu_mrg32k3a_exponential<float>, 2, 1, 1500, 3000), direct_log.download_with_guard());
}

TEST(LaunchInterface, EachWrapperEqualsItsInstantiation) {
  for (const auto& t : templates) {
    SCOPED_TRACE(t.name);
    // nt = 1 takes the staged path and 64 the direct one, so a wrapper is compared on both.
    for (int nt : {1, 64}) {
      // The buffer is sized for nt = 64, 3 x 64 x 40 = 7680 values. With nt = 1 just 120 of them
      // are results, and the comparison also covers the unwritten rest.
      EXPECT_EQ(generate(t.wrapper_double, 3, nt, 40, 3 * 64 * 40), generate(t.as_double, 3, nt, 40, 3 * 64 * 40));
      EXPECT_EQ(generate(t.wrapper_float, 3, nt, 40, 3 * 64 * 40), generate(t.as_float, 3, nt, 40, 3 * 64 * 40));
    }
  }
}

TEST(LaunchInterfaceDeathTest, RefusedLaunchReportsAndExits) {
  // In this style the child process runs the test binary anew instead of continuing from a fork,
  // which matters once the parent may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct bad_shape {
    int nb, nt;
  };
  // The expected text is a regular expression anchored at both ends, so additional output on
  // stderr fails the match too. That is also why the final full stop is escaped.
  for (const auto& t : templates) {
    // Two lines: the message text ends in a newline, the report continues on the next.
    const std::string report = std::string("^kiv_gpu_utilCheckMsg CUDA error: ") + t.name +
                               " execution failed\n in file <kiv_gpu_rng_lib>, line " + std::to_string(t.number) +
                               " : " + cudaGetErrorString(cudaErrorInvalidConfiguration) + "\\.\n$";
    // Thread counts 0 and 1025 are refused on the direct path, one below and one above the range 1
    // to 1024. Block count 0 is tried with the staged path and -1 with the direct one.
    for (const auto& shape : {bad_shape{4, 0}, bad_shape{4, 1025}, bad_shape{0, 1}, bad_shape{-1, 64}}) {
      SCOPED_TRACE(testing::Message() << t.name << " nb " << shape.nb << " nt " << shape.nt);
      // Seeding happens inside the statement, so it runs in the child that launches. The null
      // buffer suffices because a refused launch writes no element.
      EXPECT_EXIT(
          {
            seed_fixed();
            t.as_double(shape.nb, shape.nt, 16, nullptr);
          },
          ::testing::ExitedWithCode(255), report);
      EXPECT_EXIT(
          {
            seed_fixed();
            t.as_float(shape.nb, shape.nt, 16, nullptr);
          },
          ::testing::ExitedWithCode(255), report);
    }
  }
}

}  // namespace
