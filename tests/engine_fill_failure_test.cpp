// Failures inside the engine's fills (CPU stand-in only: it makes a chosen
// runtime call fail, or reads a malformed setting): each is reported with
// its text, leaves nothing behind and leaves the next fill working.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu_cuda/testing.h"
#include "engine_plans.h"
#include "kiv_engine.h"
#include "support.h"

namespace {

using cpu_cuda::testing::runtime_call;

// 16384 uniform doubles from position 0, in either layout.
kiv_engine_plan uniform_plan(int layout) {
  return layout == KIV_ENGINE_DIRECT ? direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_DOUBLE, 0, 1)
                                     : sequence_plan(KIV_ENGINE_UNIFORM, 0, 16384);
}

std::vector<double> expected_values() {
  std::vector<double> result(16384);
  kiv_engine_status status;
  const kiv_engine_plan plan = uniform_plan(KIV_ENGINE_DIRECT);
  EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << status.text;
  return result;
}

struct failure_case {
  const char* what;
  runtime_call call;
  cudaError_t error;
  int code;
  const char* text;  // the start of the status's text
};

TEST(EngineFillFailure, ARuntimeFailureIsReportedAndTheNextFillWorks) {
  const std::vector<double> expected = expected_values();
  const failure_case cases[] = {
      {"failed launch", runtime_call::launch, cudaErrorLaunchFailure, KIV_ENGINE_DEVICE,
       "cannot generate the values: unspecified launch failure. The GPU cannot be used again in this session"},
      {"no kernel image", runtime_call::launch, cudaErrorNoKernelImageForDevice, KIV_ENGINE_DEVICE,
       "cannot generate the values: no kernel image is available for execution on the device. This GPU has "
       "compute capability unknown; the build holds code for the architectures none (the CPU build)."},
      {"bad configuration", runtime_call::launch, cudaErrorInvalidConfiguration, KIV_ENGINE_DEVICE,
       "cannot generate the values: invalid configuration argument"},
      {"failed upload", runtime_call::memcpy_to_symbol, cudaErrorInvalidSymbol, KIV_ENGINE_DEVICE,
       "cannot seed the generator: invalid device symbol"},
      {"result not mapped", runtime_call::host_register, cudaErrorMemoryAllocation, KIV_ENGINE_DEVICE,
       "cannot map the result for the device: out of memory"},
  };
  const int live = cpu_cuda::testing::live_allocations();
  for (const int layout : {KIV_ENGINE_DIRECT, KIV_ENGINE_SEQUENCE}) {
    for (const failure_case& c : cases) {
      const kiv_engine_plan plan = uniform_plan(layout);
      std::vector<double> result(16384, -1);
      kiv_engine_status status;
      cpu_cuda::testing::fail_call(c.call, c.error);
      EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), c.code) << c.what;
      cpu_cuda::testing::clear_failures();
      EXPECT_EQ(std::string(status.text).rfind(c.text, 0), 0u) << c.what << ": " << status.text;
      EXPECT_EQ(cpu_cuda::testing::live_allocations(), live) << c.what;
      EXPECT_EQ(cpu_cuda::testing::live_host_registrations(), 0) << c.what;
      EXPECT_EQ(cudaGetLastError(), cudaSuccess) << c.what << ": the failure is not left for the next check";
      EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << c.what << ": " << status.text;
      EXPECT_EQ(result, expected) << c.what;
    }
  }
}

// CPU_CUDA_FAIL=NAME[:N][=ERROR]: every call of the kind after the first N
// fails while it is set; a malformed value is a malformed setting.
TEST(EngineFillFailure, TheFailureSettingMakesCallsFailWhileItIsSet) {
  const std::vector<double> expected = expected_values();
  const kiv_engine_plan plan = uniform_plan(KIV_ENGINE_DIRECT);
  std::vector<double> result(16384);
  kiv_engine_status status;

  setenv("CPU_CUDA_FAIL", "launch:2=no_kernel_image", 1);
  EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << status.text;
  EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << status.text;
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DEVICE);
    EXPECT_NE(std::strstr(status.text, "no kernel image"), nullptr) << status.text;
  }
  setenv("CPU_CUDA_FAIL", "launch", 1);
  EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DEVICE);
  EXPECT_NE(std::strstr(status.text, "unspecified launch failure"), nullptr) << status.text;
  setenv("CPU_CUDA_FAIL", "host_register", 1);
  EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DEVICE);
  EXPECT_NE(std::strstr(status.text, "cannot map the result"), nullptr) << status.text;
  unsetenv("CPU_CUDA_FAIL");
  EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << status.text;
  EXPECT_EQ(result, expected);
}

TEST(EngineFillFailure, AMalformedSettingIsReportedNotTakenAndEndsNothing) {
  const kiv_engine_plan plan = uniform_plan(KIV_ENGINE_SEQUENCE);
  struct setting {
    const char* name;
    const char* value;
    const char* text;
  };
  const setting cases[] = {
      {"CPU_CUDA_WORKERS", "abc", "CPU_CUDA_WORKERS is 'abc'; expected a whole number from 1 to 4096"},
      {"CPU_CUDA_WORKERS", "0", "CPU_CUDA_WORKERS is '0'"},
      {"CPU_CUDA_WORKERS", "-3", "CPU_CUDA_WORKERS is '-3'"},
      {"CPU_CUDA_WORKERS", "4097", "CPU_CUDA_WORKERS is '4097'"},
      {"CPU_CUDA_WORKERS", "8 ", "CPU_CUDA_WORKERS is '8 '"},
      {"CPU_CUDA_THREAD_ORDER", "bogus", "CPU_CUDA_THREAD_ORDER is 'bogus'; expected index, reversed or shuffled:<seed>"},
      {"CPU_CUDA_THREAD_ORDER", "shuffled:", "CPU_CUDA_THREAD_ORDER is 'shuffled:'"},
      {"CPU_CUDA_LANES", "off", "CPU_CUDA_LANES is 'off'; expected 0 or 1"},
      {"CPU_CUDA_DISCRETE", "yes", "CPU_CUDA_DISCRETE is 'yes'; expected 0 or 1"},
      {"CPU_CUDA_HOLD_ASYNC", "2", "CPU_CUDA_HOLD_ASYNC is '2'; expected 0 or 1"},
      {"CPU_CUDA_FAIL", "launch:x", "CPU_CUDA_FAIL is 'launch:x'; expected NAME[:N][=ERROR], NAME one of malloc"},
      {"CPU_CUDA_FAIL", "launches", "CPU_CUDA_FAIL is 'launches'"},
      {"CPU_CUDA_FAIL", "launch=bad", "CPU_CUDA_FAIL is 'launch=bad'"},
  };
  for (const setting& c : cases) {
    setenv(c.name, c.value, 1);
    std::vector<double> result(16384, -1);
    kiv_engine_status status;
    EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_SETTING) << c.name << "=" << c.value;
    EXPECT_EQ(std::string(status.text).rfind(c.text, 0), 0u) << status.text;
    EXPECT_EQ(result, std::vector<double>(16384, -1));
    unsetenv(c.name);
    EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << status.text;
  }
  for (const char* value : {"1", "4096"}) {  // the edges that are taken
    setenv("CPU_CUDA_WORKERS", value, 1);
    kiv_engine_status status;
    std::vector<double> result(16384);
    EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << value << ": " << status.text;
    unsetenv("CPU_CUDA_WORKERS");
  }
}

}  // namespace
