// The CUDA build on a machine without a usable device: the first runtime
// call of the library, the upload of mrg32k3a_v1, fails, and seeding ends
// the process with the report for line 407 and the runtime's own text.
#include <gtest/gtest.h>

#include "kiv_gpu_rng_lib.h"
#include "../regex_literal.h"

namespace {

void seed() {
  unsigned int seed1[3] = {1, 2, 3};
  unsigned int seed2[3] = {4, 5, 6};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0);
}

TEST(NoDevice, SeedingEndsWithTheReportOfTheFirstUpload) {
  int devices = 0;
  const cudaError_t error = cudaGetDeviceCount(&devices);
  if (error == cudaSuccess && devices > 0) GTEST_SKIP() << "a CUDA device is present";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string report = std::string("kiv_gpu_utilSafeCall Runtime API error in file <kiv_gpu_rng_lib>, line 407 : ") +
                             cudaGetErrorString(error) + ".\n";
  EXPECT_EXIT(seed(), ::testing::ExitedWithCode(255), "^" + regex_literal(report) + "$");
}

}  // namespace
