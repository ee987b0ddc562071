// Device memory, copies, symbols and failure injection of the stand-in.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "cpu_cuda/testing.h"
#include "kiv_platform.h"

namespace {

// Drives the runtime calls for device memory and symbols and checks three things: the returned
// code, the bytes that arrive and the error left behind. Each test allocates its own buffers, but
// the freed-memory pool, the armed failures, the last error and this array outlive a test. So
// tests that provoke an error go on to call cudaGetLastError, which also resets it, and the pool
// test empties the pool before it counts.
unsigned int symbol_words[16];

TEST(Memory, RoundTripOfSmallAndHugeBuffers) {
  // Large copies go through the worker pool in chunks; the odd size leaves a partial chunk.
  for (std::size_t count : {std::size_t{1}, std::size_t{1000}, (std::size_t{48} << 20) / 8 + 3}) {
    // The largest count is 6291456 + 3 = 6291459 doubles, which is 48 MiB and 24 bytes.
    std::vector<double> host(count);
    // The values 0.5, 1.5, 2.5 and so on are all different and exact in a double, so a displaced
    // chunk shows and the comparison with == is exact.
    std::iota(host.begin(), host.end(), 0.5);
    double* device = nullptr;
    ASSERT_EQ(cudaMalloc(&device, count * sizeof(double)), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(device, host.data(), count * sizeof(double), cudaMemcpyHostToDevice), cudaSuccess);
    // The sequence never holds -1, so an element the copy back skips cannot pass for a copied one.
    std::vector<double> back(count, -1.0);
    ASSERT_EQ(cudaMemcpy(back.data(), device, count * sizeof(double), cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(back, host);
    EXPECT_EQ(cudaFree(device), cudaSuccess);
  }
}

TEST(Memory, ReusedBufferIsAValidAllocation) {
  void* first = nullptr;
  ASSERT_EQ(cudaMalloc(&first, 8u << 20), cudaSuccess);
  ASSERT_EQ(cudaFree(first), cudaSuccess);
  void* second = nullptr;
  ASSERT_EQ(cudaMalloc(&second, 8u << 20), cudaSuccess);
  std::vector<char> host(8u << 20, 3);
  // Copying the full 8 MiB shows that the second allocation is known at its whole size, whether or
  // not it got the first one's address.
  EXPECT_EQ(cudaMemcpy(second, host.data(), host.size(), cudaMemcpyHostToDevice), cudaSuccess);
  EXPECT_EQ(cudaFree(second), cudaSuccess);
  EXPECT_EQ(cudaFree(second), cudaErrorInvalidDevicePointer) << "a second release is refused";
  cudaGetLastError();
}

// Trimming the default pool gives back the oldest freed mappings until no
// more than the bytes to keep are kept: exactly the bytes kept keeps them
// all, a byte fewer drops the oldest, 0 drops every one. Only device 0 has
// a pool, and a call needs one.
TEST(Memory, TrimmingThePoolKeepsAtMostTheBytesAsked) {
  using cpu_cuda::testing::cached_bytes;
  cudaMemPool_t pool = nullptr;
  EXPECT_EQ(cudaDeviceGetDefaultMemPool(nullptr, 0), cudaErrorInvalidValue);
  EXPECT_EQ(cudaDeviceGetDefaultMemPool(&pool, 1), cudaErrorInvalidDevice);
  EXPECT_EQ(cudaMemPoolTrimTo(nullptr, 0), cudaErrorInvalidValue);
  cudaGetLastError();
  ASSERT_EQ(cudaDeviceGetDefaultMemPool(&pool, 0), cudaSuccess);
  ASSERT_NE(pool, nullptr);
  // Buffers freed by earlier tests may still be cached. Emptying the pool first makes the exact
  // byte counts below hold in whatever order the tests run.
  ASSERT_EQ(cudaMemPoolTrimTo(pool, 0), cudaSuccess);
  ASSERT_EQ(cached_bytes(), 0u);
  constexpr std::size_t mib = std::size_t{1} << 20;
  void* older = nullptr;
  void* newer = nullptr;
  ASSERT_EQ(cudaMalloc(&older, 2 * mib), cudaSuccess);
  ASSERT_EQ(cudaMalloc(&newer, 4 * mib), cudaSuccess);
  // The order of these two releases decides which mapping is the older one in the pool.
  ASSERT_EQ(cudaFree(older), cudaSuccess);
  ASSERT_EQ(cudaFree(newer), cudaSuccess);
  ASSERT_EQ(cached_bytes(), 6 * mib);
  EXPECT_EQ(cudaMemPoolTrimTo(pool, 6 * mib), cudaSuccess);
  EXPECT_EQ(cached_bytes(), 6 * mib);
  // Mappings go as a whole: one byte short of 6 MiB costs the full 2 MiB mapping and leaves 4 MiB.
  EXPECT_EQ(cudaMemPoolTrimTo(pool, 6 * mib - 1), cudaSuccess);
  EXPECT_EQ(cached_bytes(), 4 * mib) << "the older mapping goes first";
  EXPECT_EQ(cudaMemPoolTrimTo(pool, 0), cudaSuccess);
  EXPECT_EQ(cached_bytes(), 0u);
}

TEST(Memory, CopiesCheckTheirDirection) {
  void* device = nullptr;
  ASSERT_EQ(cudaMalloc(&device, 64), cudaSuccess);
  char host[128] = {};
  EXPECT_EQ(cudaMemcpy(host, device, 64, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
  // The host array has 128 bytes, so only the end of the 64-byte device allocation can be the
  // reason for the refusal.
  EXPECT_EQ(cudaMemcpy(device, host, 65, cudaMemcpyHostToDevice), cudaErrorInvalidValue) << "past the end";
  EXPECT_EQ(cudaMemcpy(host, device, 64, cudaMemcpyDeviceToHost), cudaSuccess);
  // The successful copy just before does not clear the error of the refused ones.
  EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);
  EXPECT_EQ(cudaFree(device), cudaSuccess);
}

TEST(Symbols, WriteAndReadBackWithOffsets) {
  unsigned int words[4] = {1, 2, 3, 4};
  // The offset is in bytes: 8 skips two words, so the four words land in elements 2 to 5.
  ASSERT_EQ(cudaMemcpyToSymbol(symbol_words, words, sizeof words, 8), cudaSuccess);
  unsigned int back[4] = {};
  ASSERT_EQ(cudaMemcpyFromSymbol(back, symbol_words, sizeof back, 8), cudaSuccess);
  EXPECT_EQ(std::vector<unsigned int>(back, back + 4), std::vector<unsigned int>(words, words + 4));
  EXPECT_EQ(symbol_words[2], 1u);
  // Offset 64 - 8 = 56 plus 16 bytes ends at 72, past the symbol's 64 bytes.
  EXPECT_EQ(cudaMemcpyToSymbol(symbol_words, words, sizeof words, sizeof symbol_words - 8), cudaErrorInvalidValue);
  EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);
}

TEST(FailureInjection, FailsTheChosenCallOnce) {
  using cpu_cuda::testing::runtime_call;
  unsigned int words[2] = {5, 6};
  // The last argument lets one call pass first: the first copy succeeds, the second fails, and the
  // third succeeds because the failure is used up.
  cpu_cuda::testing::fail_call(runtime_call::memcpy_to_symbol, cudaErrorInvalidSymbol, 1);
  EXPECT_EQ(cudaMemcpyToSymbol(symbol_words, words, sizeof words), cudaSuccess);
  EXPECT_EQ(cudaMemcpyToSymbol(symbol_words, words, sizeof words), cudaErrorInvalidSymbol);
  EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidSymbol);
  EXPECT_EQ(cudaMemcpyToSymbol(symbol_words, words, sizeof words), cudaSuccess);

  cpu_cuda::testing::fail_call(runtime_call::malloc, cudaErrorMemoryAllocation);
  // A non-null start value shows that the failed allocation itself sets the pointer to null.
  void* device = reinterpret_cast<void*>(1);
  EXPECT_EQ(cudaMalloc(&device, 16), cudaErrorMemoryAllocation);
  EXPECT_EQ(device, nullptr);
  cpu_cuda::testing::clear_failures();
  cudaGetLastError();
}

}  // namespace
