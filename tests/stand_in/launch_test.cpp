// Launch configuration, last-error state and worker independence of the stand-in.
#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <vector>

#include "cpu_cuda/testing.h"
#include "kiv_platform.h"
#include "../support.h"

namespace {

__global__ void write_global_index(int* out) {
  const unsigned int threads = blockDim.x * blockDim.y * blockDim.z;
  // x varies fastest: block (1, 2, 3) of a 2 x 3 x 4 grid is 1 + 2 * (2 + 3 * 3) = 23, the last of
  // 24.
  const unsigned int block = blockIdx.x + gridDim.x * (blockIdx.y + gridDim.y * blockIdx.z);
  const unsigned int thread = threadIdx.x + blockDim.x * (threadIdx.y + blockDim.y * threadIdx.z);
  out[block * threads + thread] = static_cast<int>(block * threads + thread);
}

TEST(Launch, EveryThreadOfTheGridRunsOnce) {
  const dim3 shapes[][2] = {{dim3(1), dim3(1)}, {dim3(1000), dim3(3)}, {dim3(2, 3, 4), dim3(4, 2, 8)},
                            {dim3(5), dim3(1024)}};
  for (const auto& [grid, block] : shapes) {
    // The leading 1ull makes the product 64 bits wide, as the members of dim3 are unsigned int.
    const std::size_t count = 1ull * grid.x * grid.y * grid.z * block.x * block.y * block.z;
    device_buffer<int> out(count, -1);
    int* pointer = out.get();
    void* args[] = {&pointer};
    ASSERT_EQ(cudaLaunchKernel(write_global_index, grid, block, args, 0, nullptr), cudaSuccess);
    const auto got = out.download_with_guard();
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(got[i], static_cast<int>(i));
    // Elements beyond count must keep the fill value -1, which catches a write past the end.
    for (std::size_t i = count; i < got.size(); ++i) ASSERT_EQ(got[i], -1);
  }
}

TEST(Launch, InvalidConfigurationIsRecordedAndNothingRuns) {
  // Zero extents are tried in the grid and in the block, in x as well as in y or z. The others
  // exceed 1024 threads: 1025 in one dimension, and 32 * 33 = 1056 although neither factor is
  // large.
  const dim3 shapes[][2] = {{dim3(1), dim3(0)},    {dim3(1), dim3(1025)},      {dim3(0), dim3(64)},
                            {dim3(1), dim3(32, 33)}, {dim3(1, 0), dim3(64)},   {dim3(1), dim3(1, 1, 0)}};
  for (const auto& [grid, block] : shapes) {
    device_buffer<int> out(64, -1);
    int* pointer = out.get();
    void* args[] = {&pointer};
    EXPECT_EQ(cudaLaunchKernel(write_global_index, grid, block, args, 0, nullptr), cudaErrorInvalidConfiguration);
    // Peeking comes first because it leaves the error in place; the first cudaGetLastError still
    // returns it and the second finds it gone.
    EXPECT_EQ(cudaPeekAtLastError(), cudaErrorInvalidConfiguration);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidConfiguration);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "reading the error clears it";
    for (int value : out.download_with_guard()) ASSERT_EQ(value, -1);
  }
}

TEST(Launch, ErrorTextsArePrintable) {
  // 12345 is cast to the enum to show that a code without a name here also gets a text that is
  // neither null nor empty.
  for (cudaError_t error : {cudaSuccess, cudaErrorInvalidValue, cudaErrorMemoryAllocation,
                            cudaErrorInvalidConfiguration, static_cast<cudaError_t>(12345)}) {
    ASSERT_NE(cudaGetErrorString(error), nullptr);
    EXPECT_GT(std::string(cudaGetErrorString(error)).size(), 0u);
  }
}

// The library's staged normal kernel uses barriers and transcendental
// functions; its bytes must not depend on how many workers ran it.
TEST(Workers, SameBytesWithOneAndManyWorkers) {
  const int default_workers = cpu_cuda::testing::worker_count();
  unsigned int seed1[3] = {1, 2, 3}, seed2[3] = {4, 5, 6};
  auto generate = [&](int workers) {
    cpu_cuda::testing::set_worker_count(workers);
    // Seeding again with the same offset starts both runs from the same state, so the worker count
    // is the one thing that differs.
    kiv_gpu_mrg32k3a_init(seed1, seed2, 99);
    // The sizes are blocks * threads * values per thread of the two launches below: 37 * 1 * 3000
    // and 64 * 64 * 50.
    device_buffer<double> staged(37 * 3000), direct(64 * 64 * 50);
    kiv_gpu_mrg32k3a_normal<double>(37, 1, 3000, staged.get());
    kiv_gpu_mrg32k3a_uniform<double>(64, 64, 50, direct.get());
    auto bytes = staged.download();
    const auto more = direct.download();
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
  };
  const auto one = generate(1);
  // At least 8 workers are asked for, since on a single-core machine the default would compare one
  // worker with one.
  const auto many = generate(std::max(default_workers, 8));
  cpu_cuda::testing::set_worker_count(0);
  ASSERT_EQ(one.size(), many.size());
  // Comparing bytes is stricter than comparing doubles: 0.0 and -0.0 are equal as numbers but
  // differ here.
  EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0);
}

}  // namespace

// The pool's default size: CPU_CUDA_WORKERS when set (the suite runs once
// with it), else one worker per core the process may run on.
TEST(Workers, DefaultPoolSize) {
  cpu_cuda::testing::set_worker_count(0);
  const char* setting = std::getenv("CPU_CUDA_WORKERS");
  cpu_set_t cores;
  ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
  EXPECT_EQ(cpu_cuda::testing::worker_count(), setting != nullptr ? std::atoi(setting) : CPU_COUNT(&cores));
}

// The device's multiprocessors are the pool's workers, whatever its size.
TEST(Workers, MultiprocessorsAreTheWorkers) {
  // The 0 comes last so that the pool is back at its default size when the test ends.
  for (int workers : {1, 3, 0}) {
    cpu_cuda::testing::set_worker_count(workers);
    int count = -1;
    ASSERT_EQ(cudaDeviceGetAttribute(&count, cudaDevAttrMultiProcessorCount, 0), cudaSuccess);
    EXPECT_EQ(count, cpu_cuda::testing::worker_count());
    if (workers != 0) EXPECT_EQ(count, workers);
  }
}
