// __syncthreads and __shared__ of the CPU stand-in.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "../support.h"
#include "cpu_cuda/testing.h"
#include "kiv_platform.h"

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

// A race: thread t reads the slot of thread t - 1 with no barrier after the
// writes. Run in index order, t - 1 has always written it already.
__global__ void reads_left_neighbour_without_barrier(int* out) {
  __shared__ int slots[max_block];
  const unsigned int t = threadIdx.x;
  slots[t] = -1;
  __syncthreads();
  slots[t] = static_cast<int>(t);
  out[blockIdx.x * blockDim.x + t] = t == 0 ? -1 : slots[t - 1];
  __syncthreads();
}

const char* const thread_orders[] = {"index", "reversed", "shuffled:1", "shuffled:20261222"};

// Runs the threads of blocks in the given order while it lives.
class thread_order_scope {
 public:
  explicit thread_order_scope(const char* order) { EXPECT_TRUE(cpu_cuda::testing::set_thread_order(order)); }
  ~thread_order_scope() { cpu_cuda::testing::set_thread_order("index"); }
  thread_order_scope(const thread_order_scope&) = delete;
  thread_order_scope& operator=(const thread_order_scope&) = delete;
};

std::vector<int> run(void (*kernel)(int*), unsigned int blocks, unsigned int threads) {
  device_buffer<int> out(blocks * threads, -7);
  void* args[] = {nullptr};
  int* pointer = out.get();
  args[0] = &pointer;
  EXPECT_EQ(cudaLaunchKernel(kernel, dim3(blocks), dim3(threads), args, 0, nullptr), cudaSuccess);
  return out.download();
}

TEST(Barrier, EveryThreadWaitsForTheWholeBlockInEveryOrder) {
  for (const char* order : thread_orders) {
    SCOPED_TRACE(order);
    const thread_order_scope scope(order);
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
}

TEST(ThreadOrder, ARaceThatIndexOrderHidesFailsInTheOthers) {
  const unsigned int blocks = 3, threads = 64;
  for (const char* order : thread_orders) {
    SCOPED_TRACE(order);
    const thread_order_scope scope(order);
    const auto got = run(reads_left_neighbour_without_barrier, blocks, threads);
    int stale = 0;
    for (unsigned int b = 0; b < blocks; ++b)
      for (unsigned int t = 1; t < threads; ++t) stale += got[b * threads + t] != static_cast<int>(t - 1);
    if (std::string(order) == "index") {
      EXPECT_EQ(stale, 0);
    } else {
      EXPECT_GT(stale, 0);
    }
  }
}

TEST(ThreadOrder, UnknownOrderIsRefused) {
  EXPECT_FALSE(cpu_cuda::testing::set_thread_order("sideways"));
  EXPECT_FALSE(cpu_cuda::testing::set_thread_order("shuffled:"));
  EXPECT_FALSE(cpu_cuda::testing::set_thread_order("shuffled:12x"));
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
  EXPECT_DEATH(run(barrier_after_thread_zero_left, 1, 4), "first thread finished without reaching it");
}

TEST(SharedMemory, PrivateToEachBlock) {
  // Many more blocks than workers, so that blocks run at the same time and one
  // after another on a worker.
  const auto got = run(shared_is_private, 500, 64);
  EXPECT_EQ(std::accumulate(got.begin(), got.end(), 0), 0);
}

}  // namespace
