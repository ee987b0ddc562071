// Failures inside the engine's fills (CPU stand-in only: it makes a chosen
// runtime call fail, or reads a malformed setting): each is reported with
// its text, leaves nothing behind and leaves the next fill working.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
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

// The process's resident memory now, in bytes.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

int throw_at_second_poll(void* context) {
  if (++*static_cast<int*>(context) == 2) throw std::runtime_error("the caller's failure");
  return 0;
}

// On a discrete device a result larger than the kept device buffer (256 MiB)
// gets a buffer of its own for the call; a callback that throws between the
// launches of a direct fill gives it back, each time. Launches run their last
// 15 blocks only (some 16 MB of the buffer written before each throw), so
// that the test takes little time under an emulator too.
TEST(EngineFillFailure, ACallbackThatThrowsLeavesNoDeviceBufferBehind) {
  cpu_cuda::testing::set_discrete_device(true);
  cpu_cuda::testing::run_blocks_from(240);
  const int np = (1 << 26) / 16384 + 2;  // 2^26 + 32768 floats: just over 256 MiB
  const std::size_t values = std::size_t{16384} * np;
  kiv_engine_plan plan = direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_FLOAT, 7, np);
  int polls = 0;
  plan.stop_requested = &throw_at_second_poll;
  plan.stop_context = &polls;
  std::vector<float> result(values);
  kiv_engine_status status;
  const auto throw_once = [&] {
    polls = 0;
    EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_INTERRUPTED);
    EXPECT_STREQ(status.text, "the stop callback threw");
  };
  throw_once();  // the workers, their stacks and the ring are made once
  const int live = cpu_cuda::testing::live_allocations();
  const std::size_t before = resident_bytes();
  for (int k = 0; k < 20; ++k) throw_once();
  const std::size_t after = resident_bytes();
  EXPECT_EQ(cpu_cuda::testing::live_allocations(), live);
  // A buffer kept behind would keep its 16 MB written each time, 300 MB in all.
  EXPECT_LT(after, before + (std::size_t{32} << 20)) << "resident " << before << " bytes, then " << after;
  plan.stop_requested = nullptr;
  EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << status.text;
  cpu_cuda::testing::run_blocks_from(0);
  cpu_cuda::testing::set_discrete_device(false);
  kiv_engine_release();
}

// Releasing the engine (as clearing a session's functions does) gives back
// the device memory it took, what the runtime keeps of it for reuse among
// it: the engine's library may stay loaded, its memory does not.
TEST(EngineFillFailure, ReleaseLeavesNoFreedDeviceMemoryKept) {
  cpu_cuda::testing::set_discrete_device(true);
  const int np = 256;  // 16 MiB of floats: a mapping of its own, which the runtime would keep
  kiv_engine_plan plan = direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_FLOAT, 7, np);
  std::vector<float> result(std::size_t{16384} * np);
  kiv_engine_status status;
  ASSERT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << status.text;
  kiv_engine_release();
  EXPECT_EQ(cpu_cuda::testing::cached_bytes(), 0u);
  ASSERT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << status.text;
  cpu_cuda::testing::set_discrete_device(false);
  kiv_engine_release();
  EXPECT_EQ(cpu_cuda::testing::cached_bytes(), 0u);
}

// Prints each fill's status and whether it gave the recurrence's values.
void report_fill(const char* what) {
  const unsigned int seed1[3] = {1, 2, 3}, seed2[3] = {4, 5, 6};
  const std::vector<std::uint32_t> z = ref::sequence(ref::advance(ref::from_seeds(seed1, seed2), 9), 5000);
  std::vector<double> expected(z.size());
  for (std::size_t i = 0; i < z.size(); ++i) expected[i] = ref::uniform_double(z[i]);
  const kiv_engine_plan plan = sequence_plan(KIV_ENGINE_UNIFORM, 9, 5000);
  std::vector<double> result(5000);
  kiv_engine_status status;
  const int code = kiv_engine_fill(&plan, result.data(), &status);
  std::fprintf(stderr, "%s: %d %s%s\n", what, code, status.text,
               code == KIV_ENGINE_DONE && result != expected ? " (wrong values)" : "");
}

// No thread of the user's may start: root is not held to the limit, so the
// process becomes nobody first.
void forbid_new_threads() {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
    std::fprintf(stderr, "cannot leave root\n");
    std::exit(2);
  }
  const rlimit one{1, 1};
  if (setrlimit(RLIMIT_NPROC, &one) != 0) std::exit(3);
}

void fill_under_a_thread_limit() {
  cpu_cuda::testing::set_discrete_device(true);
  report_fill("before the limit");  // starts the workers and the copy's stream
  forbid_new_threads();
  cpu_cuda::testing::set_worker_count(16);
  std::fprintf(stderr, "workers %d\n", cpu_cuda::testing::worker_count());
  report_fill("discrete, the stream kept");
  kiv_engine_release();
  report_fill("discrete, no stream");
  std::fprintf(stderr, "allocations %d, streams %d, last error %d\n", cpu_cuda::testing::live_allocations(),
               cpu_cuda::testing::live_streams(), static_cast<int>(cudaGetLastError()));
  cudaStream_t stream = nullptr;
  const cudaError_t created = cudaStreamCreate(&stream);
  std::fprintf(stderr, "a stream: %s, last error %s, streams %d\n", cudaGetErrorString(created),
               cudaGetErrorString(cudaGetLastError()), cpu_cuda::testing::live_streams());
  cpu_cuda::testing::set_discrete_device(false);
  report_fill("integrated");
  std::_Exit(0);  // no handler at exit: the leak checker of a sanitized build would start a thread
}

// Under a limit on threads a fill runs on the threads that start: the
// caller alone, on either device, where the discrete device's copy has its
// stream; without one, that no thread can start is a device failure with its
// own text, and takes nothing.
TEST(EngineFillFailureDeathTest, UnderAThreadLimitFillsRunOnTheThreadsThatStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(fill_under_a_thread_limit(), ::testing::ExitedWithCode(0),
              "^before the limit: 0 \n"
              "workers 1\n"
              "discrete, the stream kept: 0 \n"
              "discrete, no stream: 3 cannot create a stream for the copy: cannot start a worker thread\n"
              "allocations 0, streams 0, last error 0\n"
              "a stream: cannot start a worker thread, last error cannot start a worker thread, streams 0\n"
              "integrated: 0 \n$");
}

}  // namespace
