// The stream objects' native calls, decoded without a MATLAB or Octave host.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "front_support.h"
#include "kiv_stream_args.h"

namespace {

using c = kiv_front_class;
constexpr std::uint64_t two_to_63 = std::uint64_t{1} << 63;
constexpr std::uint64_t last = ~std::uint64_t{0};

argument u64(std::vector<std::uint64_t> elements) { return numeric(c::uint64_class, std::move(elements)); }

kiv_stream_decoded decode(const std::vector<argument>& arguments, int outputs = 2) {
  std::vector<kiv_front_value> values;
  for (const argument& a : arguments) values.push_back(a.value);
  return kiv_stream_decode(static_cast<int>(values.size()), outputs, values.data());
}

// The words of a new stream, as the class keeps them.
std::vector<std::uint64_t> words_of(const kiv_stream& stream) {
  std::vector<std::uint64_t> words(kiv_stream_words);
  kiv_stream_to_words(stream, reinterpret_cast<unsigned long long*>(words.data()));
  return words;
}

std::vector<std::uint64_t> created(std::uint64_t index = 1, std::uint64_t substream = 1) {
  const kiv_stream_decoded decoded = decode({text("create"), doubles({1, 2, 3}), doubles({4, 5, 6}),
                                             u64({index}), u64({substream})},
                                            1);
  EXPECT_TRUE(decoded.accepted) << decoded.refusal.message;
  return words_of(decoded.stream);
}

argument at_position(std::uint64_t position) {
  std::vector<std::uint64_t> words = created();
  words[9] = position;
  return u64(words);
}

TEST(StreamDecode, CreateReducesTheSeedsAndKeepsTheState) {
  const kiv_stream_decoded decoded =
      decode({text("create"), doubles({4294967087.0 + 5, -1, 7}), numeric<std::uint32_t>(c::uint32_class, {4294944443u, 1, 2}),
              d(3), d(9)},
             1);
  ASSERT_TRUE(decoded.accepted) << decoded.refusal.message;
  const std::vector<std::uint64_t> words = words_of(decoded.stream);
  // -1 is 2^32 - 1 as a seed word, 208 modulo m1.
  EXPECT_EQ(std::vector<std::uint64_t>(words.begin(), words.begin() + kiv_stream_state_words),
            (std::vector<std::uint64_t>{1, 5, 208, 7, 0, 1, 2, 3, 9, 0}));

  // A State row gives the same words, position included.
  std::vector<std::uint64_t> state(words.begin(), words.begin() + kiv_stream_state_words);
  state[9] = 1234;
  const kiv_stream_decoded restored = decode({text("state"), u64(state)}, 1);
  ASSERT_TRUE(restored.accepted) << restored.refusal.message;
  std::vector<std::uint64_t> expected = words;
  expected[9] = 1234;
  EXPECT_EQ(words_of(restored.stream), expected);
}

TEST(StreamDecode, DrawsTheirSizesAndClasses) {
  struct draw_case {
    const char* what;
    std::vector<argument> sizes;
    std::vector<std::uint64_t> dims;
    c result_class;
  };
  const draw_case cases[] = {
      {"no size", {}, {1, 1}, c::double_class},
      {"n", {d(3)}, {3, 3}, c::double_class},
      {"m, n, p", {d(2), d(3), d(4)}, {2, 3, 4}, c::double_class},
      {"a vector", {doubles({2, 3, 4})}, {2, 3, 4}, c::double_class},
      {"a one-element vector", {numeric<std::int8_t>(c::int8_class, {5})}, {5, 5}, c::double_class},
      {"empty vector", {doubles({})}, {0, 0}, c::double_class},
      {"negative sizes count as 0", {d(-2), d(3)}, {0, 3}, c::double_class},
      {"single", {d(2), text("single")}, {2, 2}, c::single_class},
      {"double", {text("double")}, {1, 1}, c::double_class},
      {"like single", {d(1), d(4), text("like"), numeric<float>(c::single_class, {1})}, {1, 4}, c::single_class},
      {"uint64 sizes", {u64({1ull << 20}), u64({0})}, {1ull << 20, 0}, c::double_class},
  };
  for (const draw_case& k : cases) {
    std::vector<argument> arguments = {text("rand"), u64(created())};
    arguments.insert(arguments.end(), k.sizes.begin(), k.sizes.end());
    const kiv_stream_decoded decoded = decode(arguments);
    ASSERT_TRUE(decoded.accepted) << k.what << ": " << decoded.refusal.message;
    EXPECT_EQ(std::vector<std::uint64_t>(decoded.draw.dims.begin(), decoded.draw.dims.end()), k.dims) << k.what;
    EXPECT_EQ(decoded.draw.result_class, k.result_class) << k.what;
  }
}

TEST(StreamDecode, RandiRanges) {
  struct range_case {
    std::vector<argument> arguments;
    std::uint64_t low_bits, width;
    c result_class;
  };
  const range_case cases[] = {
      {{d(10)}, 1, 10, c::double_class},
      {{doubles({-5, 5}), d(3)}, static_cast<std::uint64_t>(-5), 11, c::double_class},
      {{doubles({0, 4294967086.0})}, 0, 4294967087u, c::double_class},
      {{numeric<std::int64_t>(c::int64_class, {INT64_MIN, INT64_MIN + 9}), text("int64")}, two_to_63, 10, c::int64_class},
      {{u64({last - 9, last}), text("like"), u64({0})}, last - 9, 10, c::uint64_class},
      {{doubles({-128, 127}), text("int8")}, static_cast<std::uint64_t>(-128), 256, c::int8_class},
      {{doubles({-9007199254740992.0, -9007199254740991.0})}, static_cast<std::uint64_t>(-9007199254740992LL), 2,
       c::double_class},
  };
  for (const range_case& k : cases) {
    std::vector<argument> arguments = {text("randi"), u64(created())};
    arguments.insert(arguments.end(), k.arguments.begin(), k.arguments.end());
    const kiv_stream_decoded decoded = decode(arguments);
    ASSERT_TRUE(decoded.accepted) << decoded.refusal.message;
    EXPECT_EQ(decoded.draw.low_bits, k.low_bits);
    EXPECT_EQ(decoded.draw.width, k.width);
    EXPECT_EQ(decoded.draw.result_class, k.result_class);
  }
}

TEST(StreamDecode, Refusals) {
  struct refused_case {
    std::vector<argument> arguments;
    const char* mnemonic;
    const char* message_part;
  };
  const argument words = u64(created());
  std::vector<std::uint64_t> bad_version = created();
  bad_version[0] = 2;
  std::vector<std::uint64_t> unreduced = created();
  unreduced[1] = 4294967087u;
  std::vector<std::uint64_t> bad_substream = created();
  bad_substream[8] = (1ull << 51) + 1;
  std::vector<std::uint64_t> zero_start = created();
  for (int w = 10; w < 13; ++w) zero_start[w] = 0;
  const refused_case cases[] = {
      {{}, "nargin", "the first input must name an operation"},
      {{text("jump")}, "nargin", "the first input must name an operation"},
      {{text("create"), doubles({1, 2, 3})}, "nargin", "expected seed1, seed2"},
      {{text("create"), doubles({1, 2}), doubles({1, 2, 3}), d(1), d(1)}, "seed", "seed1 must have at least 3"},
      {{text("create"), doubles({4294967087.0, 0, 0}), doubles({1, 2, 3}), d(1), d(1)}, "degenerateSeed", "zero"},
      {{text("create"), doubles({1, 2, 3}), doubles({0, 4294944443.0, 0}), d(1), d(1)}, "degenerateSeed", "zero"},
      {{text("create"), doubles({1, 2, 3}), doubles({1, 2, 3}), d(0), d(1)}, "streamIndex", "1 to 2^63, got 0"},
      {{text("create"), doubles({1, 2, 3}), doubles({1, 2, 3}), u64({two_to_63 + 1}), d(1)}, "streamIndex", "1 to 2^63"},
      {{text("create"), doubles({1, 2, 3}), doubles({1, 2, 3}), d(1.5), d(1)}, "streamIndex", "whole number"},
      {{text("create"), doubles({1, 2, 3}), doubles({1, 2, 3}), d(1), d(2251799813685249.0)}, "substream", "1 to 2^51"},
      {{text("substream"), words, d(0)}, "substream", "1 to 2^51, got 0"},
      {{text("substream"), words, doubles({1, 2})}, "substream", "must be a scalar"},
      {{text("position"), words, d(-1)}, "position", "0 to 2^64 - 1, got -1"},
      {{text("position"), words, d(18446744073709551616.0)}, "position", "whole number"},
      {{text("position"), words, d(0.5)}, "position", "whole number"},
      {{text("state"), doubles({1, 2, 3})}, "state", "must be a uint64 vector of 10 elements"},
      {{text("state"), u64(std::vector<std::uint64_t>(bad_version.begin(), bad_version.begin() + 10))}, "state",
       "format version 2"},
      {{text("state"), u64(std::vector<std::uint64_t>(unreduced.begin(), unreduced.begin() + 10))}, "state", "seeds"},
      {{text("state"), u64(std::vector<std::uint64_t>(bad_substream.begin(), bad_substream.begin() + 10))}, "state",
       "substream"},
      {{text("rand"), u64(zero_start)}, "state", "start states"},
      {{text("rand"), u64({1, 2, 3})}, "state", "22 elements"},
      {{text("rand"), words, d(2.5)}, "size", "whole numbers, got 2.5"},
      {{text("rand"), words, d(2), doubles({2, 3})}, "size", "must be a scalar when there are several"},
      {{text("rand"), words, without_data(c::logical_class, "logical")}, "size", "numeric"},
      {{text("rand"), words, d(2), text("int8")}, "class", "\"double\", \"single\" or \"like\", x, got \"int8\""},
      {{text("rand"), words, text("like"), numeric<std::int32_t>(c::int32_class, {1})}, "class", "double or single"},
      {{text("randi"), words, d(5), text("like"), without_data(c::logical_class, "logical")}, "class", "logical"},
      {{text("rand"), words, u64({1ull << 40}), u64({1ull << 40})}, "outOfMemory", "more elements than memory"},
      {{text("rand"), words, u64({last}), u64({last})}, "outOfMemory", "more elements than memory"},
      {{text("randi"), words}, "nargin", "a range"},
      {{text("randi"), words, d(0)}, "range", "imin must not exceed imax, got [1 0]"},
      {{text("randi"), words, doubles({5, 4})}, "range", "imin must not exceed imax"},
      {{text("randi"), words, d(2.5)}, "range", "whole numbers"},
      {{text("randi"), words, doubles({1, 2, 3})}, "range", "imax or [imin imax]"},
      {{text("randi"), words, doubles({0, 4294967087.0})}, "range", "more than 4294967087 values"},
      {{text("randi"), words, doubles({-3e9, 3e9})}, "range", "more than 4294967087 values"},
      {{text("randi"), words, d(9007199254740994.0)}, "range", "not held exactly by class double"},
      {{text("randi"), words, d(16777217), text("single")}, "range", "not held exactly by class single"},
      {{text("randi"), words, doubles({-129, 0}), text("int8")}, "range", "-129 is not held exactly by class int8"},
      {{text("randi"), words, d(256), text("uint8")}, "range", "not held exactly by class uint8"},
      {{text("randi"), words, doubles({-1, 1}), text("uint64")}, "range", "not held exactly by class uint64"},
      {{text("rand"), at_position(last), d(1)}, "position", "past its last position"},
      {{text("rand"), at_position(last - 10), d(1), d(11)}, "position", "past its last position"},
      {{text("randn"), at_position(last - 10), d(1), d(11)}, "position", "past its last position"},  // 11 + 1
  };
  for (const refused_case& k : cases) {
    const kiv_stream_decoded decoded = decode(k.arguments, 1);
    ASSERT_FALSE(decoded.accepted) << k.message_part;
    EXPECT_STREQ(decoded.refusal.mnemonic, k.mnemonic) << decoded.refusal.message;
    EXPECT_NE(decoded.refusal.message.find(k.message_part), std::string::npos) << decoded.refusal.message;
  }
  // The last positions that a draw may reach.
  EXPECT_TRUE(decode({text("rand"), at_position(last - 10), d(1), d(10)}).accepted);
  EXPECT_TRUE(decode({text("randn"), at_position(last - 10), d(1), d(9)}).accepted);
  EXPECT_STREQ(decode({text("substream"), words, d(2)}, 2).refusal.mnemonic, "nargout");
}

}  // namespace
