// The engine's copy of device results on a discrete device (the stand-in told
// to report one): the kept device buffer and the ring of page-locked chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpu_cuda/testing.h"
#include "front_support.h"
#include "kiv_engine.h"
#include "kiv_front_args.h"
#include "kiv_stream_generate.h"
#include "support.h"

namespace {

using cpu_cuda::testing::runtime_call;

// Sizes below are in this unit. A result of 16384 rows of doubles takes n/8 MiB for n columns, so
// 160 columns are 20 MiB and 400 are 50 MiB.
constexpr std::size_t mib = std::size_t{1} << 20;

// Runs each test with the discrete device switched on and puts the process-wide test settings back
// afterwards. What the engine keeps outlives a call, so the tests compare live counts with a
// baseline and release the engine at the end.
class DiscreteDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    live_allocations_ = cpu_cuda::testing::live_allocations();
    cpu_cuda::testing::set_discrete_device(true);
  }
  // Runs even when a fatal assertion has left a test early, so a test may return with copies held
  // or a failure armed. Both are undone before the release, and nothing carries over into the next
  // test.
  void TearDown() override {
    cpu_cuda::testing::set_discrete_device(false);
    cpu_cuda::testing::hold_async_work(false);
    cpu_cuda::testing::clear_failures();
    kiv_engine_release();
  }

  // Device allocations are compared with the count taken in SetUp, since something outside the
  // test may hold some; page-locked memory, streams and events must be down to zero.
  void expect_nothing_kept(const std::string& what) const {
    EXPECT_EQ(cpu_cuda::testing::live_allocations(), live_allocations_) << what;
    EXPECT_EQ(cpu_cuda::testing::live_host_allocations(), 0) << what;
    EXPECT_EQ(cpu_cuda::testing::live_streams(), 0) << what;
    EXPECT_EQ(cpu_cuda::testing::live_events(), 0) << what;
    EXPECT_EQ(kiv_engine_kept_now().device_bytes, 0u) << what;
  }

  int live_allocations_ = 0;
};

// What the integrated device gives: the kernels write straight into the result.
template <typename T>
std::vector<T> in_place(const kiv_front_request& request, int distribution) {
  // Switches the device for one call and then always to discrete, not to its earlier state, so
  // callers must be in discrete mode. The failure check is EXPECT because ASSERT cannot be used in
  // a function that returns a value.
  cpu_cuda::testing::set_discrete_device(false);
  std::vector<T> result(static_cast<std::size_t>(1LL * request.m * request.n));
  EXPECT_EQ(kiv_front_generate<T>(request, distribution, result.data()).mnemonic, nullptr);
  cpu_cuda::testing::set_discrete_device(true);
  return result;
}

// Compares bytes, not values: 0.0 and -0.0 differ, and a NaN equals itself if its bits match.
// Empty vectors are settled before memcmp, as their data() may be null.
template <typename T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// One result size to copy. The bytes are m * n * 4 if single, else m * n * 8: 16384 x 1100 floats
// are 68.75 MiB, nine chunks, so chunks 0, 4 and 8 share the first slot.
struct shape {
  const char* what;
  int m, n;
  bool single;
};

// The ring has 4 slots of 8 MiB; 16384 x 64 doubles fill one exactly.
const shape shapes[] = {
    {"no chunk", 0, 5, false},
    {"part of one chunk", 128, 128, false},
    {"one whole chunk", 16384, 64, false},
    {"two and a half chunks", 16384, 160, false},
    {"a whole ring", 16384, 256, false},
    {"round the ring, a part last", 16384, 400, false},
    {"floats, round the ring twice", 16384, 1100, true},
    {"larger than what is kept", 16384, 2100, false},
};

// Each shape is generated through the copy and again in place, first with copies running freely,
// then with them held until waited for. Held copies expose a result returned, or a slot reused,
// before its copy has landed.
TEST_F(DiscreteDevice, ResultsAreBitIdenticalToThoseWrittenInPlace) {
  for (const bool hold : {false, true}) {
    cpu_cuda::testing::hold_async_work(hold);
    for (const shape& s : shapes) {
      if (hold && s.n > 400) continue;  // the small shapes already show a missing wait
      const std::string what = std::string(s.what) + (hold ? ", copies held until waited for" : "");
      const kiv_front_request request = request_for(s.m, s.n, {11, 22, 33}, {44, 55, 66}, 123456789);
      const std::size_t count = static_cast<std::size_t>(s.m) * static_cast<std::size_t>(s.n);
      if (s.single) {
        // Prefilled with -1, which a uniform draw does not give, so a chunk that never arrives
        // shows as a mismatch.
        std::vector<float> got(count, -1.0f);
        ASSERT_EQ(kiv_front_generate<float>(request, KIV_ENGINE_UNIFORM, got.data()).mnemonic, nullptr)
            << what;
        EXPECT_TRUE(same_bits(got, in_place<float>(request, KIV_ENGINE_UNIFORM))) << what;
      } else {
        std::vector<double> got(count, -1.0);
        ASSERT_EQ(kiv_front_generate<double>(request, KIV_ENGINE_NORMAL, got.data()).mnemonic, nullptr)
            << what;
        EXPECT_TRUE(same_bits(got, in_place<double>(request, KIV_ENGINE_NORMAL))) << what;
      }
    }
  }
}

// The position is assigned after kiv_stream_start, so the value passed in is the one that stands
// whatever the start sets.
kiv_stream stream_at(unsigned long long position) {
  kiv_stream stream;
  stream.seeds = {{1, 2, 3}, {4, 5, 6}};
  kiv_stream_reduce(stream.seeds);
  stream.index = 3;
  stream.substream = 2;
  kiv_stream_start(stream);
  stream.position = position;
  return stream;
}

// Draws the same values twice, through the copy and then in place. The stream is const, so both
// draws begin at the same position. Holding ends before the second draw; if an assertion returns
// early, TearDown resets the settings.
template <typename T>
void expect_draw_as_in_place(const kiv_stream& stream, std::size_t count, bool hold) {
  cpu_cuda::testing::hold_async_work(hold);
  std::vector<T> got(count);
  ASSERT_EQ(kiv_stream_generate<T>(stream, KIV_ENGINE_NORMAL, count, got.data()).mnemonic, nullptr);
  cpu_cuda::testing::hold_async_work(false);
  cpu_cuda::testing::set_discrete_device(false);
  std::vector<T> expected(count);
  ASSERT_EQ(kiv_stream_generate<T>(stream, KIV_ENGINE_NORMAL, count, expected.data()).mnemonic, nullptr);
  cpu_cuda::testing::set_discrete_device(true);
  EXPECT_TRUE(same_bits(got, expected)) << count << " values";
}

// 655437 doubles are 5 MiB and 616 bytes, which is less than one 8 MiB slot: a single partial
// chunk, with its copy held.
TEST_F(DiscreteDevice, AStreamsDrawsComeThroughTheRingUnchanged) {
  expect_draw_as_in_place<double>(stream_at(1001), 5 * mib / sizeof(double) + 77, true);
}

TEST_F(DiscreteDevice, ALargeDrawGoesInGroupsThatFitTheKeptBuffer) {
  // Past one group of 2^25 values: the second group lands after the first, in the same buffer.
  expect_draw_as_in_place<float>(stream_at(12345), (std::size_t{1} << 25) + 1000, false);
  // One group of 2^25 floats is 128 MiB, and the buffer stays at that size though the draw is 4000
  // bytes longer. The single extra allocation shows that the second group got no buffer of its
  // own.
  EXPECT_EQ(kiv_engine_kept_now().device_bytes, 128 * mib);
  EXPECT_EQ(cpu_cuda::testing::live_allocations(), live_allocations_ + 1);
}

// The steps depend on their order: each expects what the calls before it left behind. Kept device
// sizes are whole multiples of 8 MiB, so 50 MiB becomes 56.
TEST_F(DiscreteDevice, TheBufferAndTheRingAreKeptBetweenCallsUntilReleased) {
  const auto generate = [](int n) {
    std::vector<double> result(16384 * static_cast<std::size_t>(n));
    const kiv_front_request request = request_for(16384, n, {1, 2, 3}, {4, 5, 6}, 0);
    EXPECT_EQ(kiv_front_generate<double>(request, KIV_ENGINE_UNIFORM, result.data()).mnemonic,
              nullptr);
  };
  generate(160);  // 20 MiB: three chunks, a buffer rounded up to three slots' size
  EXPECT_EQ(kiv_engine_kept_now().device_bytes, 24 * mib);
  EXPECT_EQ(kiv_engine_kept_now().ring_slots, 3);
  EXPECT_EQ(cpu_cuda::testing::live_allocations(), live_allocations_ + 1);
  EXPECT_EQ(cpu_cuda::testing::live_host_allocations(), 3);
  EXPECT_EQ(cpu_cuda::testing::live_streams(), 1);

  generate(16);  // smaller: nothing new
  EXPECT_EQ(kiv_engine_kept_now().device_bytes, 24 * mib);
  EXPECT_EQ(cpu_cuda::testing::live_allocations(), live_allocations_ + 1);
  EXPECT_EQ(cpu_cuda::testing::live_host_allocations(), 3);

  generate(2100);  // past what is kept: a buffer for the call alone, the whole ring
  EXPECT_EQ(kiv_engine_kept_now().device_bytes, 24 * mib);
  EXPECT_EQ(kiv_engine_kept_now().ring_slots, 4);
  // Still one above the baseline: the 262.5 MiB buffer was freed before the call returned, and the
  // kept one was not replaced.
  EXPECT_EQ(cpu_cuda::testing::live_allocations(), live_allocations_ + 1);

  generate(400);  // larger than the kept buffer: it grows
  EXPECT_EQ(kiv_engine_kept_now().device_bytes, 56 * mib);
  // Growing replaces the 24 MiB buffer and frees it, so the count does not rise.
  EXPECT_EQ(cpu_cuda::testing::live_allocations(), live_allocations_ + 1);

  kiv_engine_release();
  expect_nothing_kept("after the release");
}

// One injected failure and the refusal expected. calls_to_pass is how many calls of that kind
// succeed first, so 0 fails the first one; event 5 is the record of the second slot's first chunk.
// An out-of-memory error gives the mnemonic outOfMemory only from the two allocations; from a
// stream or event it gives device.
struct failure_case {
  const char* what;
  runtime_call call;
  cudaError_t error;
  int calls_to_pass;
  const char* mnemonic;
  const char* message_part;
};

TEST_F(DiscreteDevice, AFailureAtAnyStepIsReportedAndLeavesNothingBehind) {
  // 16384 x 400 doubles: 50 MiB, seven chunks round the ring. From nothing
  // kept, the event calls are: create and record the end of the fill (0, 1),
  // create and record each of the four slots' first chunk (2 to 9), wait for
  // chunk 0 (10), record chunk 4 (11).
  const failure_case cases[] = {
      {"no device memory", runtime_call::malloc, cudaErrorMemoryAllocation, 0, "outOfMemory",
       "cannot allocate 58720256 bytes of device memory: out of memory"},
      {"no page-locked memory for the first slot", runtime_call::host_alloc, cudaErrorMemoryAllocation, 0,
       "outOfMemory", "cannot allocate 8388608 bytes of page-locked host memory: out of memory"},
      {"no page-locked memory for the third slot", runtime_call::host_alloc, cudaErrorMemoryAllocation, 2,
       "outOfMemory", "page-locked host memory"},
      {"page-locking refused otherwise", runtime_call::host_alloc, cudaErrorInvalidValue, 0, "device",
       "page-locked host memory: invalid argument"},
      {"no stream", runtime_call::stream, cudaErrorMemoryAllocation, 0, "device",
       "cannot create a stream for the copy: out of memory"},
      {"the stream refuses to wait for the fill", runtime_call::stream, cudaErrorLaunchFailure, 1, "device",
       "cannot order the copy after the launch: unspecified launch failure"},
      {"the first copy", runtime_call::memcpy_async, cudaErrorLaunchFailure, 0, "device",
       "cannot copy the result from the device: unspecified launch failure"},
      {"a copy into a slot used before", runtime_call::memcpy_async, cudaErrorLaunchFailure, 5, "device",
       "cannot copy the result from the device"},
      {"no event", runtime_call::event, cudaErrorMemoryAllocation, 0, "device",
       "cannot create an event for the copy: out of memory"},
      {"the fill's end not recorded", runtime_call::event, cudaErrorLaunchFailure, 1, "device",
       "cannot order the copy after the launch"},
      {"a chunk's landing not recorded", runtime_call::event, cudaErrorLaunchFailure, 5, "device",
       "cannot mark the copy from the device"},
      {"the wait for a chunk", runtime_call::event, cudaErrorLaunchFailure, 10, "device",
       "cannot wait for the copy from the device: unspecified launch failure"},
      {"a later chunk's landing not recorded", runtime_call::event, cudaErrorLaunchFailure, 11, "device",
       "cannot mark the copy from the device"},
  };
  const kiv_front_request request = request_for(16384, 400, {7, 8, 9}, {1, 2, 3}, 42);
  // Computed before any failure is armed, as the reference for every recovery run below.
  const std::vector<double> expected = in_place<double>(request, KIV_ENGINE_UNIFORM);
  // Held copies still in flight when a step fails must be waited for before
  // the ring is freed: with them held, freeing first would let them write
  // into freed memory.
  cpu_cuda::testing::hold_async_work(true);
  for (const auto& c : cases) {
    std::vector<double> result(expected.size());
    // Armed for this one call and cleared straight after it, so that the recovery run meets no
    // failure.
    cpu_cuda::testing::fail_call(c.call, c.error, c.calls_to_pass);
    const kiv_front_refusal failure =
        kiv_front_generate<double>(request, KIV_ENGINE_UNIFORM, result.data());
    cpu_cuda::testing::clear_failures();
    ASSERT_NE(failure.mnemonic, nullptr) << c.what;
    EXPECT_STREQ(failure.mnemonic, c.mnemonic) << c.what;
    EXPECT_NE(failure.message.find(c.message_part), std::string::npos) << c.what << ": " << failure.message;
    EXPECT_EQ(cudaGetLastError(), cudaSuccess) << c.what << ": the failure is not left for the next launch check";
    // Checked before any explicit release: the failed call itself must give up the buffer, ring,
    // stream and events.
    expect_nothing_kept(c.what);
    // And the next call works again.
    ASSERT_EQ(kiv_front_generate<double>(request, KIV_ENGINE_UNIFORM, result.data()).mnemonic, nullptr)
        << c.what;
    EXPECT_TRUE(same_bits(result, expected)) << c.what;
    // The recovery run has filled the buffer and ring again. Unless they are released, the next
    // case would reuse them, its allocation or creation calls would not happen, and calls_to_pass
    // would count from the wrong place.
    kiv_engine_release();
  }
}

}  // namespace
