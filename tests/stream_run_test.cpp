// The stream runner's own rules, which the recorded draws through the hosts
// do not reach: the buffer is asked for once, before anything is drawn, and
// a refused draw (no buffer, a stop, the positions running out) returns no
// words, so the host's stream stays where it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kiv_stream_run.h"

namespace {

using c = kiv_front_class;
using o = kiv_stream_operation;
constexpr std::uint64_t last_position = ~std::uint64_t{0};

kiv_stream_decoded accepted(o operation, std::vector<unsigned long long> dims, c result_class = c::double_class,
                            std::uint64_t position = 7) {
  kiv_stream_decoded decoded;
  decoded.accepted = true;
  decoded.operation = operation;
  decoded.stream.seeds = {{1, 2, 3}, {4, 5, 6}};
  decoded.stream.substream = 3;
  kiv_stream_start(decoded.stream);
  decoded.stream.position = position;
  kiv_stream_draw& draw = decoded.draw;
  draw.dims = dims;
  draw.count = 1;
  for (const unsigned long long size : dims) draw.count *= size;
  draw.result_class = result_class;
  draw.low_bits = 1;
  draw.width = 9;
  draw.n = operation == o::randperm ? 10 : 0;
  return decoded;
}

// What the runner asked of the host.
struct host {
  int allocations = 0;
  std::vector<unsigned long long> dims;
  int stops = 0;
  bool answer_stop = false;
  std::vector<double> storage;  // answers allocations when not empty
};

void* allocate(void* context, const kiv_stream_draw& draw) {
  auto& h = *static_cast<host*>(context);
  ++h.allocations;
  h.dims = draw.dims;
  return h.storage.empty() ? nullptr : h.storage.data();
}

int stop(void* context) {
  auto& h = *static_cast<host*>(context);
  ++h.stops;
  return h.answer_stop ? 1 : 0;
}

void expect_no_outputs(const kiv_stream_outcome& outcome) {
  EXPECT_FALSE(outcome.drawn);
  EXPECT_EQ(outcome.result, nullptr);
  EXPECT_EQ(outcome.rows, 0);
}

// A host that cannot allocate the result: refused with the result's bytes,
// each class's element size, and nothing drawn (the stop is never asked).
TEST(StreamRun, AResultThatCannotBeAllocatedIsRefusedBeforeAnythingIsDrawn) {
  const struct {
    kiv_stream_decoded decoded;
    std::size_t bytes;
  } cases[] = {{accepted(o::rand, {3, 4}), 96},
               {accepted(o::rand, {2, 3}, c::single_class), 24},
               {accepted(o::randn, {5, 1, 2}), 80},
               {accepted(o::randi, {1, 3}, c::int8_class), 3},
               {accepted(o::randi, {2, 2}, c::uint16_class), 8},
               {accepted(o::randi, {1, 5}, c::int32_class), 20},
               {accepted(o::randi, {1, 3}, c::uint64_class), 24},
               {accepted(o::randi, {1, 3}, c::single_class), 12},
               {accepted(o::randperm, {1, 4}), 32}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "operation " << static_cast<int>(k.decoded.operation) << ", class "
                                    << static_cast<int>(k.decoded.draw.result_class));
    host h;
    const kiv_stream_outcome outcome = kiv_stream_run(k.decoded, {nullptr, &allocate, &h}, {&stop, &h});
    EXPECT_STREQ(outcome.refusal.mnemonic, "outOfMemory");
    EXPECT_EQ(outcome.refusal.message, "cannot allocate " + std::to_string(k.bytes) + " bytes for the result");
    expect_no_outputs(outcome);
    EXPECT_EQ(h.allocations, 1);
    EXPECT_EQ(h.dims, k.decoded.draw.dims);
    EXPECT_EQ(h.stops, 0);
  }
}

// An empty draw needs no room: a null answer is no failure, and the
// position stays.
TEST(StreamRun, AnEmptyDrawTakesANullBuffer) {
  for (const o operation : {o::rand, o::randn, o::randi, o::randperm}) {
    host h;
    kiv_stream_decoded decoded = accepted(operation, {0, 3});
    if (operation == o::randperm) decoded.draw.n = 0;
    const kiv_stream_outcome outcome = kiv_stream_run(decoded, {nullptr, &allocate, &h});
    ASSERT_EQ(outcome.refusal.mnemonic, nullptr) << outcome.refusal.message;
    EXPECT_TRUE(outcome.drawn);
    EXPECT_EQ(h.allocations, 1);
    ASSERT_EQ(outcome.rows, 1);
    EXPECT_EQ(outcome.row[0].count, kiv_stream_place_words);
    EXPECT_EQ(outcome.row[0].words[0], 3u);
    EXPECT_EQ(outcome.row[0].words[1], 7u);
  }
}

// A given buffer is filled and returned, and the place moves on by the
// positions used: a value each, normal values in whole pairs.
TEST(StreamRun, AGivenBufferIsFilledAndThePlaceMovesOn) {
  const struct {
    o operation;
    std::size_t count;
    std::uint64_t moved;
  } cases[] = {{o::rand, 5, 5}, {o::randn, 5, 6}, {o::randn, 4, 4}};
  for (const auto& k : cases) {
    std::vector<double> buffer(k.count, -1);
    const kiv_stream_decoded decoded = accepted(k.operation, {1, k.count});
    const kiv_stream_outcome outcome = kiv_stream_run(decoded, {buffer.data()});
    ASSERT_EQ(outcome.refusal.mnemonic, nullptr) << outcome.refusal.message;
    EXPECT_EQ(outcome.result, buffer.data());
    for (const double value : buffer) EXPECT_NE(value, -1);
    ASSERT_EQ(outcome.rows, 1);
    EXPECT_EQ(outcome.row[0].words[1], 7 + k.moved);
  }
}

// A draw told to stop, and randi's rejections running out of positions at
// the stream's end: refused, with no words for the host to keep.
TEST(StreamRun, AStoppedOrExhaustedDrawReturnsNoWords) {
  for (const o operation : {o::rand, o::randn, o::randi, o::randperm}) {
    host h;
    h.answer_stop = true;
    std::vector<double> buffer(4);
    const kiv_stream_outcome outcome = kiv_stream_run(accepted(operation, {1, 4}), {buffer.data()}, {&stop, &h});
    EXPECT_STREQ(outcome.refusal.mnemonic, "interrupted");
    expect_no_outputs(outcome);
    EXPECT_GE(h.stops, 1);
  }
  kiv_stream_decoded decoded = accepted(o::randi, {1, 30}, c::double_class, last_position - 40);
  decoded.draw.low_bits = 0;
  decoded.draw.width = (std::uint64_t{1} << 31) + 1;  // about half rejected: 40 positions hold too few
  std::vector<double> buffer(30);
  const kiv_stream_outcome outcome = kiv_stream_run(decoded, {buffer.data()});
  EXPECT_STREQ(outcome.refusal.mnemonic, "position");
  expect_no_outputs(outcome);
}

// An operation the decoder refused is refused as it is, and asks for nothing.
TEST(StreamRun, ADecoderRefusalPassesThrough) {
  kiv_stream_decoded decoded = accepted(o::rand, {2, 2});
  decoded.accepted = false;
  decoded.refusal = {"size", "a message"};
  host h;
  const kiv_stream_outcome outcome = kiv_stream_run(decoded, {nullptr, &allocate, &h});
  EXPECT_STREQ(outcome.refusal.mnemonic, "size");
  EXPECT_EQ(outcome.refusal.message, "a message");
  expect_no_outputs(outcome);
  EXPECT_EQ(h.allocations, 0);
}

}  // namespace
