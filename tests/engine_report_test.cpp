// The engine's report of itself: its version, build, instruction set and
// workers, each against what the test sets or what Highway and the header
// say independently of the engine's code.
#include <gtest/gtest.h>

#include "kiv_lanes_targets.h"  // the lane kernels' targets, before Highway's headers
#include <hwy/targets.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpu_cuda/testing.h"
#include "kiv_engine.h"

TEST(Report, VersionIsTheHeadersMacros) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "%d.%d.%d", KIV_ENGINE_VERSION_MAJOR, KIV_ENGINE_VERSION_MINOR,
                KIV_ENGINE_VERSION_PATCH);
  EXPECT_STREQ(kiv_engine_version(), expected);
}

TEST(Report, CpuBuildHasNoDevice) {
  EXPECT_STREQ(kiv_engine_build(), "CPU");
  char text[256];
  EXPECT_EQ(kiv_engine_device(text, sizeof text), 0);
  EXPECT_EQ(std::string(text).rfind("none: ", 0), 0u) << text;
}

// The text is cut to the room given, with its closing null; no room, nothing written.
TEST(Report, DeviceTextFitsItsRoom) {
  char text[8];
  std::memset(text, 'x', sizeof text);
  kiv_engine_device(text, 5);
  EXPECT_STREQ(text, "none");
  EXPECT_EQ(text[5], 'x');
  text[0] = 'x';
  EXPECT_EQ(kiv_engine_device(text, 0), 0);
  EXPECT_EQ(text[0], 'x');
  EXPECT_EQ(kiv_engine_device(nullptr, 8), 0);
}

// Highway dispatches to the best target (lowest bit) that the build holds
// and the CPU supports; the lane kernels off, there is none.
TEST(Report, LanesAreHighwaysBestTarget) {
  int64_t targets = 0;
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) targets |= target;
  ASSERT_NE(targets, 0);
  const int64_t best = targets & -targets;
  EXPECT_STREQ(kiv_engine_lanes(), hwy::TargetName(best));
  cpu_cuda::testing::set_lanes(false);
  EXPECT_STREQ(kiv_engine_lanes(), "none");
  cpu_cuda::testing::set_lanes(true);
  EXPECT_STREQ(kiv_engine_lanes(), hwy::TargetName(best));
}

TEST(Report, WorkersAreThePools) {
  for (int workers : {1, 3, 0}) {
    cpu_cuda::testing::set_worker_count(workers);
    EXPECT_EQ(kiv_engine_workers(), workers != 0 ? workers : cpu_cuda::testing::worker_count());
  }
}

// A malformed setting, CPU_CUDA_WORKERS's own or another's, refuses every
// fill: no thread makes values. Its edge: 4096 workers is well formed, 4097
// not.
TEST(Report, NoWorkersUnderAMalformedSetting) {
  struct setting_case {
    const char* name;
    const char* value;
    bool malformed;
  };
  const setting_case cases[] = {{"CPU_CUDA_WORKERS", "abc", true},
                                {"CPU_CUDA_WORKERS", "4097", true},
                                {"CPU_CUDA_WORKERS", "4096", false},
                                {"CPU_CUDA_LANES", "2", true}};
  cpu_cuda::testing::set_worker_count(3);
  for (const setting_case& c : cases) {
    setenv(c.name, c.value, 1);
    EXPECT_EQ(kiv_engine_workers(), c.malformed ? 0 : 3) << c.name << "=" << c.value;
    unsetenv(c.name);
  }
  EXPECT_EQ(kiv_engine_workers(), 3);
  cpu_cuda::testing::set_worker_count(0);
}
