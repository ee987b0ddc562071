// __syncthreads and __shared__ of the CPU stand-in.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "kiv_platform.h"
#include "../support.h"

namespace {

constexpr int max_block = 1024;

// Every thread writes its index, then reads its right neighbour's: without a
// real barrier thread t would read the slot of t + 1 before t + 1 wrote it.
// The second round reverses the data, needing the second barrier too.
__global__ void rotate_through_shared(int rounds, int* out) {
  __shared__ int slots[max_block];
  const unsigned int t = threadIdx.x;
  const unsigned int n = blockDim.x;
  int value = static_cast<int>(t + 1000 * blockIdx.x);
  for (int r = 0; r < rounds; ++r) {
    slots[t] = value;
    __syncthreads();
    value = slots[(t + 1) % n];
    __syncthreads();
  }
  out[blockIdx.x * n + t] = value;
}

// Odd blocks synchronise, even ones never do: barriers belong to the block.
__global__ void barrier_in_odd_blocks(int* out) {
  __shared__ int slots[max_block];
  const unsigned int t = threadIdx.x;
  int value = static_cast<int>(t);
  if (blockIdx.x % 2 == 1) {
    slots[t] = value;
    __syncthreads();
    value = slots[blockDim.x - 1 - t];
  }
  out[blockIdx.x * blockDim.x + t] = value;
}

// Each block fills the shared array with its own index and checks it after
// the barrier: a block seeing another block's writes would fail.
__global__ void shared_is_private(int* out) {
  __shared__ int owner[max_block];
  owner[threadIdx.x] = static_cast<int>(blockIdx.x);
  __syncthreads();
  int foreign = 0;
  for (unsigned int i = 0; i < blockDim.x; ++i) foreign += owner[i] != static_cast<int>(blockIdx.x);
  __syncthreads();
  out[blockIdx.x * blockDim.x + threadIdx.x] = foreign;
}

// Thread 0 returns at once while the others meet at a barrier: on a GPU that
// is undefined, here it is refused loudly rather than deadlocking.
__global__ void barrier_after_thread_zero_left(int* out) {
  if (threadIdx.x == 0) return;
  __syncthreads();
  out[threadIdx.x] = 1;
}

std::vector<int> run(void (*kernel)(int*), unsigned int blocks, unsigned int threads) {
  device_buffer<int> out(blocks * threads, -7);
  void* args[] = {nullptr};
  int* pointer = out.get();
  args[0] = &pointer;
  EXPECT_EQ(cudaLaunchKernel(kernel, dim3(blocks), dim3(threads), args, 0, nullptr), cudaSuccess);
  return out.download();
}

TEST(Barrier, EveryThreadWaitsForTheWholeBlock) {
  for (unsigned int threads : {2u, 3u, 64u, 1024u}) {
    for (int rounds : {1, 5}) {
      const unsigned int blocks = 7;
      device_buffer<int> out(blocks * threads, -7);
      int* pointer = out.get();
      void* args[] = {&rounds, &pointer};
      ASSERT_EQ(cudaLaunchKernel(rotate_through_shared, dim3(blocks), dim3(threads), args, 0, nullptr), cudaSuccess);
      const auto got = out.download();
      for (unsigned int b = 0; b < blocks; ++b)
        for (unsigned int t = 0; t < threads; ++t)
          ASSERT_EQ(got[b * threads + t], static_cast<int>((t + rounds) % threads + 1000 * b))
              << threads << " threads, " << rounds << " rounds, block " << b << ", thread " << t;
    }
  }
}

TEST(Barrier, InSomeBlocksOnly) {
  const unsigned int blocks = 9, threads = 33;
  const auto got = run(barrier_in_odd_blocks, blocks, threads);
  for (unsigned int b = 0; b < blocks; ++b)
    for (unsigned int t = 0; t < threads; ++t)
      ASSERT_EQ(got[b * threads + t], static_cast<int>(b % 2 == 1 ? threads - 1 - t : t)) << b << ", " << t;
}

TEST(BarrierDeathTest, DivergentBarrierIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(run(barrier_after_thread_zero_left, 1, 4), "thread 0 finished without reaching it");
}

TEST(SharedMemory, PrivateToEachBlock) {
  // Many more blocks than workers, so that blocks run at the same time and one after another on a worker.
  const auto got = run(shared_is_private, 500, 64);
  EXPECT_EQ(std::accumulate(got.begin(), got.end(), 0), 0);
}

}  // namespace
