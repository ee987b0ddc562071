// Streams, events, asynchronous copies and page-locked memory of the stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "cpu_cuda/lane_blocks.h"
#include "cpu_cuda/runtime.h"
#include "cpu_cuda/testing.h"
#include "kiv_platform.h"

namespace {

// Queues copies on streams and tells from the destination bytes which later call waited for them.
// A test typically fills a device buffer with a synchronous copy, queues an asynchronous one into
// page-locked memory, makes the call in question and then compares the bytes with the source
// pattern. The HeldWork tests keep queued work from running until something waits for it, which
// makes "not yet copied" a result that can be checked; the Streams tests let it run on its own.
// Streams are destroyed before the buffers their copies use go out of scope.
constexpr std::size_t copy_bytes = std::size_t{6} << 20;

// Device memory owned for a scope, so a test that an ASSERT ends early still frees it. The
// constructor uses EXPECT because ASSERT returns from the function, which a constructor does not
// allow.
struct device_bytes {
  std::uint8_t* data = nullptr;
  explicit device_bytes(std::size_t bytes) { EXPECT_EQ(cudaMalloc(&data, bytes), cudaSuccess); }
  ~device_bytes() { cudaFree(data); }
};

// The page-locked counterpart of device_bytes, with the same ownership. The new memory has no
// defined contents, so a test that looks at bytes no copy writes must fill them first.
struct pinned_bytes {
  std::uint8_t* data = nullptr;
  explicit pinned_bytes(std::size_t bytes) {
    EXPECT_EQ(cudaHostAlloc(&data, bytes, cudaHostAllocDefault), cudaSuccess);
  }
  ~pinned_bytes() { cudaFreeHost(data); }
};

// Byte i is seed + 7 i + i / 4096, modulo 256. The term 7 i alone repeats every 256 bytes; the
// last term also tells neighbouring 4 KiB blocks apart. With seed 3, byte 0 is 3, byte 1 is 10 and
// byte 4096 is 4. Patterns of equal length with different seeds differ in every byte. The whole
// pattern repeats after 1 MiB.
std::vector<std::uint8_t> pattern(std::size_t bytes, std::uint8_t seed) {
  std::vector<std::uint8_t> values(bytes);
  for (std::size_t i = 0; i < bytes; ++i) values[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 12));
  return values;
}

// Compares as many bytes as expected has, so data must point to at least that many; what follows
// them is not looked at.
bool holds(const std::uint8_t* data, const std::vector<std::uint8_t>& expected) {
  return std::equal(expected.begin(), expected.end(), data);
}

// Held work shows whether the caller waits: nothing moves until it does.
class HeldWork : public ::testing::Test {
 protected:
  void SetUp() override { cpu_cuda::testing::hold_async_work(true); }
  // GoogleTest runs this even after a fatal assertion in the test body, so the hold does not leak
  // into the tests that expect work to run on its own.
  void TearDown() override { cpu_cuda::testing::hold_async_work(false); }
};

TEST_F(HeldWork, AnAsynchronousCopyLandsWhenItsEventIsWaitedFor) {
  const auto values = pattern(copy_bytes, 3);
  device_bytes device(copy_bytes);
  // A synchronous copy completes before it returns even while work is held, so the source is ready
  // before anything is queued.
  ASSERT_EQ(cudaMemcpy(device.data, values.data(), copy_bytes, cudaMemcpyHostToDevice), cudaSuccess);
  pinned_bytes pinned(copy_bytes);
  cudaStream_t stream = nullptr;
  cudaEvent_t landed = nullptr;
  ASSERT_EQ(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking), cudaSuccess);
  ASSERT_EQ(cudaEventCreateWithFlags(&landed, cudaEventDisableTiming), cudaSuccess);

  ASSERT_EQ(cudaMemcpyAsync(pinned.data, device.data, copy_bytes, cudaMemcpyDeviceToHost, stream), cudaSuccess);
  // Recorded behind the copy in the same stream, the event is reached only once the copy is done.
  ASSERT_EQ(cudaEventRecord(landed, stream), cudaSuccess);
  // Reading the destination of a pending copy is no race here only because the work is held.
  EXPECT_FALSE(holds(pinned.data, values)) << "the copy ran before anything waited for it";
  ASSERT_EQ(cudaEventSynchronize(landed), cudaSuccess);
  EXPECT_TRUE(holds(pinned.data, values));

  EXPECT_EQ(cudaEventDestroy(landed), cudaSuccess);
  EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

TEST_F(HeldWork, AnEventStandsForTheWorkBeforeItsRecordOnly) {
  const auto first = pattern(copy_bytes, 1);
  const auto second = pattern(copy_bytes, 2);
  device_bytes device(2 * copy_bytes);
  pinned_bytes pinned(2 * copy_bytes);
  ASSERT_EQ(cudaMemcpy(device.data, first.data(), copy_bytes, cudaMemcpyHostToDevice), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(device.data + copy_bytes, second.data(), copy_bytes, cudaMemcpyHostToDevice), cudaSuccess);
  cudaStream_t stream = nullptr;
  cudaEvent_t after_first = nullptr;
  ASSERT_EQ(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking), cudaSuccess);
  ASSERT_EQ(cudaEventCreate(&after_first), cudaSuccess);
  ASSERT_EQ(cudaMemcpyAsync(pinned.data, device.data, copy_bytes, cudaMemcpyDeviceToHost, stream), cudaSuccess);
  // The record stands between the two copies, so the event covers the first and not the second.
  ASSERT_EQ(cudaEventRecord(after_first, stream), cudaSuccess);
  ASSERT_EQ(
      cudaMemcpyAsync(pinned.data + copy_bytes, device.data + copy_bytes, copy_bytes, cudaMemcpyDeviceToHost, stream),
      cudaSuccess);
  ASSERT_EQ(cudaEventSynchronize(after_first), cudaSuccess);
  EXPECT_TRUE(holds(pinned.data, first));
  EXPECT_FALSE(holds(pinned.data + copy_bytes, second)) << "the event waited for work recorded after it";
  // Waiting for the stream, unlike waiting for the event, also covers the second copy.
  ASSERT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
  EXPECT_TRUE(holds(pinned.data + copy_bytes, second));
  cudaEventDestroy(after_first);
  cudaStreamDestroy(stream);
}

TEST_F(HeldWork, AStreamWaitingOnAnEventRunsAfterTheOtherStreamsWork) {
  // Stream b copies from where stream a copies to, after a's event.
  const auto values = pattern(copy_bytes, 5);
  device_bytes device(copy_bytes);
  ASSERT_EQ(cudaMemcpy(device.data, values.data(), copy_bytes, cudaMemcpyHostToDevice), cudaSuccess);
  pinned_bytes middle(copy_bytes), last(copy_bytes);
  cudaStream_t a = nullptr, b = nullptr;
  cudaEvent_t a_done = nullptr;
  ASSERT_EQ(cudaStreamCreateWithFlags(&a, cudaStreamNonBlocking), cudaSuccess);
  ASSERT_EQ(cudaStreamCreateWithFlags(&b, cudaStreamNonBlocking), cudaSuccess);
  ASSERT_EQ(cudaEventCreate(&a_done), cudaSuccess);
  ASSERT_EQ(cudaMemcpyAsync(middle.data, device.data, copy_bytes, cudaMemcpyDeviceToHost, a), cudaSuccess);
  ASSERT_EQ(cudaEventRecord(a_done, a), cudaSuccess);
  // This wait is the only link between the streams. Without it, b could copy the middle buffer
  // before a had filled it.
  ASSERT_EQ(cudaStreamWaitEvent(b, a_done, 0), cudaSuccess);
  ASSERT_EQ(cudaMemcpyAsync(last.data, middle.data, copy_bytes, cudaMemcpyHostToHost, b), cudaSuccess);
  // Only b is waited for, although a's copy is still held as well. So the wait has to carry
  // through the event to a's work, or the last buffer would not get the pattern.
  ASSERT_EQ(cudaStreamSynchronize(b), cudaSuccess);
  EXPECT_TRUE(holds(last.data, values));
  cudaEventDestroy(a_done);
  cudaStreamDestroy(a);
  cudaStreamDestroy(b);
}

TEST_F(HeldWork, TheDefaultStreamWaitsForBlockingStreamsOnly) {
  const auto values = pattern(copy_bytes, 9);
  device_bytes device(copy_bytes);
  ASSERT_EQ(cudaMemcpy(device.data, values.data(), copy_bytes, cudaMemcpyHostToDevice), cudaSuccess);
  for (const unsigned int flags : {cudaStreamDefault, cudaStreamNonBlocking}) {
    pinned_bytes pinned(copy_bytes);
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreateWithFlags(&stream, flags), cudaSuccess);
    ASSERT_EQ(cudaMemcpyAsync(pinned.data, device.data, copy_bytes, cudaMemcpyDeviceToHost, stream), cudaSuccess);
    // The probed byte is not checked; the copy is there only as a call on the default stream.
    std::uint8_t probe = 0;
    ASSERT_EQ(cudaMemcpy(&probe, device.data, 1, cudaMemcpyDeviceToHost), cudaSuccess);  // on the default stream
    // For a blocking stream the one-byte copy must have brought the 6 MiB copy to its end; for a
    // non-blocking one the copy must still be pending.
    EXPECT_EQ(holds(pinned.data, values), flags == cudaStreamDefault) << "flags " << flags;
    // Destroying a stream completes its queued work instead of dropping it, so the pattern is
    // there for both kinds. It also has to come before the page-locked buffer is freed at the end
    // of the round.
    ASSERT_EQ(cudaStreamDestroy(stream), cudaSuccess);  // finishes the stream's work
    EXPECT_TRUE(holds(pinned.data, values));
  }
}

// The launch matters only for what it waits for, so the kernel has no work.
__global__ void do_nothing() {}

// The same for a launch of lane blocks: a function with the required signature that ignores its
// arguments.
void no_lanes(const void*, unsigned long long, unsigned long long) {}

int symbol = 0;  // a symbol stands for constant memory

// Every call on the default stream first finishes the work of the blocking
// streams, and only theirs; a device-wide synchronize finishes every
// stream's. Held work shows it: a copy lands only if the call waited for it.
TEST_F(HeldWork, EveryCallOnTheDefaultStreamOrdersItselfAfterTheBlockingStreams) {
  const auto values = pattern(copy_bytes, 13);
  device_bytes device(copy_bytes);
  ASSERT_EQ(cudaMemcpy(device.data, values.data(), copy_bytes, cudaMemcpyHostToDevice), cudaSuccess);
  // The calls write here and not into the device buffer, whose pattern has to stay intact for
  // every round. What lands here is not checked.
  device_bytes scratch(16);
  cudaEvent_t event = nullptr;
  ASSERT_EQ(cudaEventCreate(&event), cudaSuccess);
  // One row of the table: a call, and whether it finishes the work of non-blocking streams too.
  // The lambdas capture nothing, as conversion to a plain function pointer requires, so the
  // scratch memory and the event come in as arguments.
  struct call {
    const char* what;
    bool waits_for_every_stream;
    cudaError_t (*run)(std::uint8_t* scratch, cudaEvent_t event);
  };
  const call calls[] = {
      {"cudaMemcpy", false,
       [](std::uint8_t* d, cudaEvent_t) { return cudaMemcpy(d, &symbol, 1, cudaMemcpyHostToDevice); }},
      {"cudaMemcpyAsync on the default stream", false,
       [](std::uint8_t* d, cudaEvent_t) { return cudaMemcpyAsync(d, &symbol, 1, cudaMemcpyHostToDevice, nullptr); }},
      {"cudaMemset", false, [](std::uint8_t* d, cudaEvent_t) { return cudaMemset(d, 0, 1); }},
      {"cudaMemcpyToSymbol", false, [](std::uint8_t*, cudaEvent_t) {
         const int one = 1;
         return cudaMemcpyToSymbol(symbol, &one, sizeof one);
       }},
      {"cudaMemcpyFromSymbol", false, [](std::uint8_t*, cudaEvent_t) {
         int copy = 0;
         return cudaMemcpyFromSymbol(&copy, symbol, sizeof copy);
       }},
      {"a launch", false,
       [](std::uint8_t*, cudaEvent_t) { return cudaLaunchKernel(do_nothing, dim3(1), dim3(1), nullptr); }},
      {"a launch of lane blocks", false, [](std::uint8_t*, cudaEvent_t) {
         return cpu_cuda::launch_lane_blocks(&no_lanes, nullptr, dim3(1), dim3(64), 1, 1);
       }},
      {"cudaEventRecord on the default stream", false,
       [](std::uint8_t*, cudaEvent_t e) { return cudaEventRecord(e, nullptr); }},
      {"cudaStreamSynchronize of the default stream", false,
       [](std::uint8_t*, cudaEvent_t) { return cudaStreamSynchronize(nullptr); }},
      {"cudaDeviceSynchronize", true, [](std::uint8_t*, cudaEvent_t) { return cudaDeviceSynchronize(); }},
  };
  for (const call& c : calls) {
    for (const unsigned int flags : {cudaStreamDefault, cudaStreamNonBlocking}) {
      // Each pair of call and stream kind gets a new buffer and a new stream, so a copy finished
      // in one round cannot count for the next.
      pinned_bytes pinned(copy_bytes);
      cudaStream_t stream = nullptr;
      ASSERT_EQ(cudaStreamCreateWithFlags(&stream, flags), cudaSuccess);
      ASSERT_EQ(cudaMemcpyAsync(pinned.data, device.data, copy_bytes, cudaMemcpyDeviceToHost, stream), cudaSuccess);
      ASSERT_EQ(c.run(scratch.data, event), cudaSuccess) << c.what;
      // A blocking stream's copy must have landed after every call in the table; a non-blocking
      // stream's only after cudaDeviceSynchronize.
      EXPECT_EQ(holds(pinned.data, values), flags == cudaStreamDefault || c.waits_for_every_stream)
          << c.what << ", " << (flags == cudaStreamDefault ? "a blocking stream" : "a non-blocking stream");
      // Where the call did not wait, the copy is still pending. Destroying the stream finishes it
      // while the page-locked buffer still exists.
      ASSERT_EQ(cudaStreamDestroy(stream), cudaSuccess);
    }
  }
  cudaEventDestroy(event);
}

TEST(Streams, CopiesOfAStreamRunInOrderAndTheDeviceSynchronizes) {
  // Without holding the copies run on their own; each reads what the one
  // before it wrote, and cudaDeviceSynchronize waits for the last.
  const auto values = pattern(copy_bytes, 11);
  device_bytes device(copy_bytes);
  ASSERT_EQ(cudaMemcpy(device.data, values.data(), copy_bytes, cudaMemcpyHostToDevice), cudaSuccess);
  pinned_bytes a(copy_bytes), b(copy_bytes);
  // Ordinary pageable memory, so the chain also covers an asynchronous copy into memory that
  // cudaHostAlloc did not provide. The zeros differ from the pattern, which starts with 11.
  std::vector<std::uint8_t> last(copy_bytes, 0);
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  // The pattern passes from the device through a and b to the last buffer. If two of these copies
  // changed places, one would read a buffer not yet filled and the final comparison would fail.
  ASSERT_EQ(cudaMemcpyAsync(a.data, device.data, copy_bytes, cudaMemcpyDeviceToHost, stream), cudaSuccess);
  ASSERT_EQ(cudaMemcpyAsync(b.data, a.data, copy_bytes, cudaMemcpyHostToHost, stream), cudaSuccess);
  ASSERT_EQ(cudaMemcpyAsync(last.data(), b.data, copy_bytes, cudaMemcpyHostToHost, stream), cudaSuccess);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_EQ(last, values);
  // The source is device memory but the direction says host to host. The error comes back from
  // this call itself, not from a later synchronize.
  EXPECT_EQ(cudaMemcpyAsync(a.data, device.data, copy_bytes, cudaMemcpyHostToHost, stream), cudaErrorInvalidValue)
      << "the direction is checked when the copy is queued";
  cudaGetLastError();
  cudaStreamDestroy(stream);
}

// A stream copies in pieces of 256 KiB: copies of a byte, of a piece and a
// byte less or more, and of pieces and a tail land whole, and the byte just
// past each copy's end is left as it was.
TEST(Streams, CopiesThatAreNotWholePiecesLandWholeAndNoFurther) {
  constexpr std::size_t piece = std::size_t{256} << 10;
  // In bytes: 1, 262143, 262144, 262145 and 786449, the last being three pieces and a tail of 17.
  const std::size_t sizes[] = {1, piece - 1, piece, piece + 1, 3 * piece + 17};
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking), cudaSuccess);
  for (const std::size_t bytes : sizes) {
    const auto values = pattern(bytes, 5);
    device_bytes device(bytes);
    ASSERT_EQ(cudaMemcpy(device.data, values.data(), bytes, cudaMemcpyHostToDevice), cudaSuccess);
    // The extra byte is the guard behind the copy's end.
    pinned_bytes pinned(bytes + 1);
    // A known value makes a write to the guard visible. It also covers the copy of one byte, whose
    // pattern is 5 and not 0xa5.
    std::fill(pinned.data, pinned.data + bytes + 1, std::uint8_t{0xa5});
    ASSERT_EQ(cudaMemcpyAsync(pinned.data, device.data, bytes, cudaMemcpyDeviceToHost, stream), cudaSuccess);
    ASSERT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
    EXPECT_TRUE(holds(pinned.data, values)) << bytes << " bytes";
    EXPECT_EQ(pinned.data[bytes], 0xa5) << "the byte after a copy of " << bytes << " bytes";
  }
  EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

TEST(Streams, PageLockedMemoryIsCountedAndFreedOnce) {
  // The count is compared with its value at the start, so allocations held elsewhere do not
  // matter.
  const int live = cpu_cuda::testing::live_host_allocations();
  void* pinned = nullptr;
  ASSERT_EQ(cudaHostAlloc(&pinned, 12345, cudaHostAllocDefault), cudaSuccess);
  ASSERT_NE(pinned, nullptr);
  // Writes the last of the 12345 bytes, to show that the odd size is usable to its end.
  static_cast<char*>(pinned)[12344] = 1;
  EXPECT_EQ(cpu_cuda::testing::live_host_allocations(), live + 1);
  EXPECT_EQ(cudaFreeHost(pinned), cudaSuccess);
  EXPECT_EQ(cpu_cuda::testing::live_host_allocations(), live);
  EXPECT_EQ(cudaFreeHost(pinned), cudaErrorInvalidValue);
  EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);
  EXPECT_EQ(cudaHostAlloc(&pinned, 64, 64u), cudaErrorInvalidValue) << "unknown flags";
  cudaGetLastError();
}

TEST(Streams, UnknownHandlesAreRefused) {
  cudaStream_t stream = nullptr;
  cudaEvent_t event = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  ASSERT_EQ(cudaEventCreate(&event), cudaSuccess);
  // The variables keep their values after this, so the calls below pass handles that were valid
  // once and no longer are.
  ASSERT_EQ(cudaStreamDestroy(stream), cudaSuccess);
  ASSERT_EQ(cudaEventDestroy(event), cudaSuccess);
  char byte = 0, other = 0;
  EXPECT_EQ(cudaStreamDestroy(stream), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaStreamSynchronize(stream), cudaErrorInvalidResourceHandle);
  // Both buffers and the direction are valid, which leaves the destroyed stream as the only reason
  // to refuse the copy.
  EXPECT_EQ(cudaMemcpyAsync(&byte, &other, 1, cudaMemcpyHostToHost, stream), cudaErrorInvalidResourceHandle);
  // A null stream is the default stream and is valid, so here it is the event that is refused.
  EXPECT_EQ(cudaEventRecord(event, nullptr), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaEventSynchronize(event), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaEventDestroy(event), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaStreamCreateWithFlags(&stream, 7u), cudaErrorInvalidValue);
  EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);
  // These counts are absolute, so they also cover earlier tests in the same process: a stream or
  // event that one of them leaves alive fails here.
  EXPECT_EQ(cpu_cuda::testing::live_streams(), 0);
  EXPECT_EQ(cpu_cuda::testing::live_events(), 0);
}

TEST(Streams, TheDeviceIsDiscreteOnlyWhenSwitched) {
  // Neither answer is -1, so a query that reported success without writing a value would be
  // noticed.
  int integrated = -1;
  ASSERT_EQ(cudaDeviceGetAttribute(&integrated, cudaDevAttrIntegrated, 0), cudaSuccess);
  EXPECT_EQ(integrated, 1);
  cpu_cuda::testing::set_discrete_device(true);
  ASSERT_EQ(cudaDeviceGetAttribute(&integrated, cudaDevAttrIntegrated, 0), cudaSuccess);
  // The value has been read by now, so the switch goes back before the check and later tests see
  // the default device again.
  cpu_cuda::testing::set_discrete_device(false);
  EXPECT_EQ(integrated, 0);
  std::size_t free_bytes = 0, total_bytes = 0;
  ASSERT_EQ(cudaMemGetInfo(&free_bytes, &total_bytes), cudaSuccess);
  // The amounts depend on the machine, so only their relation is checked: some memory in total,
  // and no more of it free than there is.
  EXPECT_GT(total_bytes, 0u);
  EXPECT_LE(free_bytes, total_bytes);
}

}  // namespace
