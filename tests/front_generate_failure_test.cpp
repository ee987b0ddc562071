// Device failures in the fronts' generation sequences (CPU stand-in only: it
// makes a chosen runtime call fail).
#include <gtest/gtest.h>

#include "cpu_cuda/testing.h"
#include "front_support.h"
#include "kiv_front_args.h"
#include "support.h"

namespace {

using cpu_cuda::testing::runtime_call;

// Makes one chosen runtime call fail inside a generation sequence, then checks the refusal that
// comes back and that no device buffer, host registration or pending runtime error remains. A
// table row picks the call, its error code and which of the two sequences runs, with the mnemonic
// and message fragment to expect. The failure is armed just before the sequence and cleared right
// after it, so the closing call of the same loop pass runs normally and shows that the front
// recovered.
struct failure_case {
  const char* what;
  runtime_call call;
  cudaError_t error;
  bool in_place;
  const char* mnemonic;
  const char* message_part;
};

TEST(FrontGenerate, DeviceFailuresAreReportedAndNothingIsLeftBehind) {
  const kiv_front_request request = request_for(128, 128, {1, 2, 3}, {4, 5, 6}, 0);
  const failure_case cases[] = {
      {"no device memory", runtime_call::malloc, cudaErrorMemoryAllocation, false, "outOfMemory",
       "cannot allocate 131072 bytes of device memory: out of memory"},
      {"another allocation failure", runtime_call::malloc, cudaErrorInvalidValue, false, "device",
       "cannot allocate 131072 bytes of device memory: invalid argument"},
      {"failed copy", runtime_call::memcpy, cudaErrorLaunchFailure, false, "device",
       "cannot copy the result from the device: unspecified launch failure"},
      {"result not mapped", runtime_call::host_register, cudaErrorInvalidValue, true, "device",
       "cannot map the result for the device"},
  };
  // Leaks are measured against this count rather than zero, so allocations that were alive before
  // the test do not matter.
  const int live = cpu_cuda::testing::live_allocations();
  for (const auto& c : cases) {
    // 128 x 128 is 16384 doubles of 8 bytes, hence the 131072 bytes in the messages. Uniform draws
    // are never negative, so -1 marks an element that was not written.
    std::vector<double> result(16384, -1);
    cpu_cuda::testing::fail_call(c.call, c.error);
    const kiv_front_refusal failure =
        c.in_place ? kiv_front_generate_in_place<double>(request, &kiv_gpu_mrg32k3a_uniformD, result.data())
                   : kiv_front_generate_through_buffer<double>(request, &kiv_gpu_mrg32k3a_uniformD, result.data());
    cpu_cuda::testing::clear_failures();
    ASSERT_NE(failure.mnemonic, nullptr) << c.what;
    EXPECT_STREQ(failure.mnemonic, c.mnemonic) << c.what;
    EXPECT_NE(failure.message.find(c.message_part), std::string::npos) << failure.message;
    EXPECT_EQ(cpu_cuda::testing::live_allocations(), live) << c.what << ": the device buffer was released";
    EXPECT_EQ(cpu_cuda::testing::live_host_registrations(), 0) << c.what;
    EXPECT_EQ(cudaGetLastError(), cudaSuccess) << c.what << ": the failure is not left for the next launch check";
    // A failed allocation or mapping stops the sequence before the kernels have anywhere to write.
    // The failed copy comes after the launch, so the contents of the result are not checked for
    // it.
    if (c.call == runtime_call::malloc || c.call == runtime_call::host_register) {
      EXPECT_EQ(result, std::vector<double>(16384, -1)) << c.what << ": nothing was generated";
    }
    // And the next call works again.
    EXPECT_EQ(kiv_front_generate_in_place<double>(request, &kiv_gpu_mrg32k3a_uniformD, result.data()).mnemonic,
              nullptr);
  }
}

}  // namespace
