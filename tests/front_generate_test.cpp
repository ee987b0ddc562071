// The fronts' generation sequences against the library calls they stand for.
#include <gtest/gtest.h>

#include "front_support.h"
#include "kiv_front_args.h"
#include "support.h"

namespace {

// Checks that generating through a device buffer and generating in place both give exactly what
// direct library calls give. The helper initialises the library, launches into a device buffer of
// its own and downloads the reference, then runs both sequences on a request with the same seeds
// and offset. It is run for uniform and normal draws in both precisions, and a separate test
// covers a result with no elements.
template <typename T>
void expect_library_output(kiv_front_launch<T> launch) {
  const kiv_front_request request = request_for(16384, 3, {1, 2, 3}, {4, 5, 6}, 1000000);
  unsigned int seed1[3] = {1, 2, 3}, seed2[3] = {4, 5, 6};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 1000000);
  device_buffer<T> expected(16384 * 3);
  // 256 x 64 x 3 is 49152 values, the same as 16384 x 3 in the request, so all three outputs can
  // be compared whole.
  launch(256, 64, 3, expected.get());
  const std::vector<T> library = expected.download();

  std::vector<T> through_buffer(16384 * 3, T(-1));
  EXPECT_EQ(kiv_front_generate_through_buffer<T>(request, launch, through_buffer.data()).mnemonic, nullptr);
  EXPECT_EQ(through_buffer, library);
  std::vector<T> in_place(16384 * 3, T(-1));
  EXPECT_EQ(kiv_front_generate_in_place<T>(request, launch, in_place.data()).mnemonic, nullptr);
  EXPECT_EQ(in_place, library);
}

TEST(FrontGenerate, BothSequencesEqualTheLibraryCallsTheyStandFor) {
  expect_library_output<double>(&kiv_gpu_mrg32k3a_uniformD);
  expect_library_output<double>(&kiv_gpu_mrg32k3a_normalD);
  expect_library_output<float>(&kiv_gpu_mrg32k3a_uniformS);
  expect_library_output<float>(&kiv_gpu_mrg32k3a_normalS);
}

// 0 x 5 asks for no values, so a null result pointer has to be accepted and must not be reported
// as a failed allocation or mapping.
TEST(FrontGenerate, EmptyResultStillSucceeds) {
  const kiv_front_request request = request_for(0, 5, {1, 2, 3}, {4, 5, 6}, 0);
  EXPECT_EQ(kiv_front_generate_through_buffer<double>(request, &kiv_gpu_mrg32k3a_uniformD, nullptr).mnemonic, nullptr);
  EXPECT_EQ(kiv_front_generate_in_place<double>(request, &kiv_gpu_mrg32k3a_uniformD, nullptr).mnemonic, nullptr);
}

}  // namespace
