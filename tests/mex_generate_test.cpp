// The entry points' generation sequence against the library calls it stands for.
#include <gtest/gtest.h>

#include "kiv_mex_args.h"
#include "mex_support.h"
#include "support.h"

namespace {

// 16384 x 3 elements correspond to 256 blocks of 64 threads with np = 3. The result must match the
// device buffer element for element, without reordering.
TEST(MexGenerate, EqualsTheLibraryCallsItStandsFor) {
  const kiv_mex_request request = request_for(16384, 3, {1, 2, 3}, {4, 5, 6}, 1000000);
  for (kiv_mex_launch launch : {&kiv_gpu_mrg32k3a_uniformD, &kiv_gpu_mrg32k3a_normalD}) {
    // Filled with -1, so elements that the call fails to write do not pass for results.
    std::vector<double> result(16384 * 3, -1);
    ASSERT_EQ(kiv_mex_generate(request, launch, result.data()), "");
    unsigned int seed1[3] = {1, 2, 3}, seed2[3] = {4, 5, 6};
    kiv_gpu_mrg32k3a_init(seed1, seed2, 1000000);
    device_buffer<double> expected(16384 * 3);
    launch(256, 64, 3, expected.get());
    EXPECT_EQ(result, expected.download());
  }
}

// With m = 0 there is nothing to copy, so a null result pointer is acceptable and an empty string
// still reports success.
TEST(MexGenerate, EmptyResultStillSucceeds) {
  const kiv_mex_request request = request_for(0, 5, {1, 2, 3}, {4, 5, 6}, 0);
  EXPECT_EQ(kiv_mex_generate(request, &kiv_gpu_mrg32k3a_uniformD, nullptr), "");
}

}  // namespace
