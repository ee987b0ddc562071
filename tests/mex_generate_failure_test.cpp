// Device failures in the entry points' generation sequence (CPU stand-in only:
// it makes a chosen runtime call fail).
#include <gtest/gtest.h>

#include "cpu_cuda/testing.h"
#include "kiv_mex_args.h"
#include "mex_support.h"
#include "support.h"

namespace {

TEST(MexGenerate, DeviceFailuresAreReportedAndTheBufferReleased) {
  using cpu_cuda::testing::runtime_call;
  // 128 x 128 gives 16384 doubles of 8 bytes, the 131072 bytes that the allocation message below
  // must name.
  const kiv_mex_request request = request_for(128, 128, {1, 2, 3}, {4, 5, 6}, 0);
  std::vector<double> result(16384, -1);
  // Taken as a baseline, so that allocations already held before this test do not count as leaks.
  const int live = cpu_cuda::testing::live_allocations();

  cpu_cuda::testing::fail_call(runtime_call::malloc, cudaErrorMemoryAllocation);
  const std::string no_memory = kiv_mex_generate(request, &kiv_gpu_mrg32k3a_uniformD, result.data());
  EXPECT_NE(no_memory.find("cannot allocate 131072 bytes of device memory"), std::string::npos) << no_memory;
  EXPECT_EQ(result, std::vector<double>(16384, -1)) << "nothing was generated";

  // The memcpy failure comes after the allocation and the launch, so this is the case in which a
  // device buffer exists and must be released on the error path.
  cpu_cuda::testing::fail_call(runtime_call::memcpy, cudaErrorLaunchFailure);
  const std::string no_copy = kiv_mex_generate(request, &kiv_gpu_mrg32k3a_uniformD, result.data());
  EXPECT_NE(no_copy.find("cannot copy the result from the device"), std::string::npos) << no_copy;
  EXPECT_EQ(cpu_cuda::testing::live_allocations(), live) << "the device buffer was released";
  // cudaGetLastError also resets the stored error, so this check itself would clear a leftover
  // one.
  EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "the failure is not left for the next launch check";

  // And the next call works again.
  EXPECT_EQ(kiv_mex_generate(request, &kiv_gpu_mrg32k3a_uniformD, result.data()), "");
  // Leaves no arranged failure behind for tests that run later in the same process.
  cpu_cuda::testing::clear_failures();
}

}  // namespace
