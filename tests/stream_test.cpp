// Streams and substreams: their start states against exact matrix powers,
// and their draws against the plain recurrence from those states.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kiv_stream.h"
#include "kiv_engine.h"
#include "kiv_stream_generate.h"
#include "support.h"

namespace {

using u128 = unsigned __int128;
// Half of the 64-bit position range, used to place draws on both sides of 2^63.
constexpr std::uint64_t two_to_63 = std::uint64_t{1} << 63;
constexpr std::uint64_t last_position = ~std::uint64_t{0};

// The state `steps_log2`-spaced jumps `times` times from `s`: (A^(2^steps_log2))^times.
ref::state jumped(const ref::state& s, int steps_log2, std::uint64_t times) {
  // The exponent is applied in two stages because the product can exceed 128 bits: 2^127 times
  // 2^63 - 1 needs 190. With times at 0 the outer power is the identity matrix, so a reduced state
  // comes back unchanged.
  const auto jump = [&](int component, std::uint64_t m) {
    return ref::power(ref::power(ref::step_matrix(component), u128{1} << steps_log2, m), times, m);
  };
  return {ref::apply(jump(1, ref::m1), s.v1, ref::m1), ref::apply(jump(2, ref::m2), s.v2, ref::m2)};
}

// Index and substream count from 1, so stream 3, substream 5 is two jumps of 2^127 steps and then
// four of 2^76. A zero in either would wrap to 2^64 - 1 jumps.
ref::state expected_start(const ref::state& seeds, std::uint64_t index, std::uint64_t substream) {
  return jumped(jumped(seeds, 127, index - 1), 76, substream - 1);
}

ref::state as_ref(const kiv_stream_state_vector& v) {
  return {{v.v1[0], v.v1[1], v.v1[2]}, {v.v2[0], v.v2[1], v.v2[2]}};
}

// Builds a started stream: the seeds are reduced first, then index and substream are set, and only
// then is kiv_stream_start called, which works from those fields. Tests that draw from another
// position than 0 set it afterwards.
kiv_stream make_stream(std::uint64_t index, std::uint64_t substream, kiv_stream_state_vector seeds = {{1, 2, 3}, {4, 5, 6}}) {
  kiv_stream stream;
  stream.seeds = seeds;
  kiv_stream_reduce(stream.seeds);
  stream.index = index;
  stream.substream = substream;
  kiv_stream_start(stream);
  return stream;
}

void expect_state(const ref::state& expected, const kiv_stream_state_vector& got) {
  const ref::state g = as_ref(got);
  EXPECT_EQ(g.v1, expected.v1);
  EXPECT_EQ(g.v2, expected.v2);
}

TEST(Stream, StartsAtTheSpacingsOfStreamsAndSubstreams) {
  const ref::state seeds{{1, 2, 3}, {4, 5, 6}};
  // Substream 2^51 is the last one inside a stream, since 2^51 substreams of 2^76 steps fill the
  // 2^127 steps between stream starts. Stream 2^63 makes the longest jump tested, 2^63 - 1
  // strides.
  const std::uint64_t cases[][2] = {{1, 1}, {2, 1}, {3, 1}, {two_to_63, 1}, {1, 2}, {1, std::uint64_t{1} << 51},
                                    {3, 5}, {two_to_63, std::uint64_t{1} << 51}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stream " << c[0] << ", substream " << c[1]);
    const kiv_stream stream = make_stream(c[0], c[1]);
    // The stream's start must depend on the index alone, whatever the substream.
    expect_state(jumped(seeds, 127, c[0] - 1), stream.stream_start);
    expect_state(expected_start(seeds, c[0], c[1]), stream.substream_start);
    EXPECT_EQ(stream.position, 0u);
  }
}

TEST(Stream, MovingToASubstreamEqualsStartingThere) {
  kiv_stream stream = make_stream(2, 1);
  // A position other than zero shows whether the move resets it.
  stream.position = 77;
  kiv_stream_move_to_substream(stream, 9);
  const kiv_stream direct = make_stream(2, 9);
  EXPECT_EQ(stream.position, 0u);
  expect_state(as_ref(direct.substream_start), stream.substream_start);
}

// Adding a modulus to a seed word changes its bits but not its residue: 5 + m1 is 4294967092,
// still within 32 bits, and reduces to 5. Equal residues must lead to equal start states.
TEST(Stream, SeedWordsAreReducedSoThatEveryStreamIsTheSameSequence) {
  const kiv_stream reduced = make_stream(2, 3, {{5, 0, 7}, {9, 1, 2}});
  const kiv_stream unreduced =
      make_stream(2, 3, {{5 + 4294967087u, 4294967087u, 7}, {9 + 4294944443u, 1, 2 + 4294944443u}});
  EXPECT_EQ(std::vector<unsigned int>(unreduced.seeds.v1, unreduced.seeds.v1 + 3), (std::vector<unsigned int>{5, 0, 7}));
  expect_state(as_ref(reduced.substream_start), unreduced.substream_start);
  // A component whose three words are multiples of its modulus reduces to zero, and the recurrence
  // would keep it there, so such seeds count as degenerate. One nonzero residue in each component
  // is enough to avoid it.
  EXPECT_TRUE(kiv_stream_degenerate({{4294967087u, 0, 0}, {1, 2, 3}}));
  EXPECT_TRUE(kiv_stream_degenerate({{1, 2, 3}, {0, 4294944443u, 0}}));
  EXPECT_FALSE(kiv_stream_degenerate({{0, 0, 1}, {0, 1, 0}}));
}

// Combined outputs of positions p .. p + count - 1 of the stream.
std::vector<std::uint32_t> outputs(const kiv_stream& stream, std::uint64_t p, std::size_t count) {
  // Position p is the output of the step that follows p steps from the substream start, so
  // position 0 is the first step's output.
  return ref::sequence(ref::advance(as_ref(stream.substream_start), p), count);
}

struct draw_case {
  std::uint64_t index, substream, position;
  std::size_t count;
};

// Counts that take each kind of launch (large blocks, blocks of 1024, one
// block for the rest), positions on both sides of 2^63 and at the end.
const draw_case draw_cases[] = {
    {1, 1, 0, 1},       {1, 1, 0, 1023},         {2, 1, 5, 1025},  {3, 2, 3, 16384 * 3 + 7},
    {1, 1, 1, 300001},  {1, 4, two_to_63 - 1000, 2001}, {1, 1, two_to_63, 100},
    {two_to_63, std::uint64_t{1} << 51, last_position - 60, 60}};

template <typename T>
void check_uniforms() {
  for (const draw_case& c : draw_cases) {
    SCOPED_TRACE(testing::Message() << "stream " << c.index << ", substream " << c.substream << ", position "
                                    << c.position << ", count " << c.count);
    kiv_stream stream = make_stream(c.index, c.substream);
    stream.position = c.position;
    std::vector<T> got(c.count, T(-1));
    ASSERT_EQ(kiv_stream_generate<T>(stream, KIV_ENGINE_UNIFORM, c.count, got.data()).mnemonic, nullptr);
    const auto z = outputs(stream, c.position, c.count);
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(got[i], ref::uniform<T>(z[i])) << "element " << i;
  }
}

TEST(StreamDraws, UniformsHoldTheStreamsPositionsInOrder) {
  check_uniforms<double>();
  check_uniforms<float>();
}

// Pairs from the stream's position on, sine member first; an odd count ends
// on a sine member. Exact on the one-thread path, within a few ulps on the
// lane kernels.
template <typename T>
void check_normals(double tolerance_ulps) {
  for (const draw_case& c : {draw_cases[1], draw_cases[2], draw_cases[5], draw_cases[7]}) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << ", count " << c.count);
    kiv_stream stream = make_stream(c.index, c.substream);
    stream.position = c.position;
    std::vector<T> got(c.count, T(-1));
    ASSERT_EQ(kiv_stream_generate<T>(stream, KIV_ENGINE_NORMAL, c.count, got.data()).mnemonic, nullptr);
    const auto z = outputs(stream, c.position, c.count + 1);
    for (std::size_t i = 0; i < c.count; ++i) {
      const auto [sine, cosine] = ref::box_muller<T>(z[i / 2 * 2], z[i / 2 * 2 + 1]);
      const T expected = i % 2 == 0 ? sine : cosine;
      if (tolerance_ulps == 0) {
        ASSERT_EQ(got[i], expected) << "element " << i;
      } else {
        ASSERT_LE(ref::ulps_apart(got[i], expected), tolerance_ulps) << "element " << i;
      }
    }
  }
}

TEST(StreamDraws, NormalsAreBoxMullerPairsFromThePosition) {
  {
    one_thread_path exact;
    check_normals<double>(0);
    check_normals<float>(0);
  }
  check_normals<double>(8);
  check_normals<float>(8);
}

// randi by the rule itself: r = z - 1, accepted below floor(m1 / w) * w.
template <typename I>
std::vector<I> expected_integers(const std::vector<std::uint32_t>& z, std::int64_t low, std::uint64_t width,
                                 std::size_t count, std::uint64_t& consumed) {
  std::vector<I> values;
  // The largest multiple of width not above m1. For width 100 it is 4294967000, so r from
  // 4294967000 to 4294967086 is rejected and the remainders 0 to 99 stay equally likely.
  const std::uint64_t limit = ref::m1 / width * width;
  // consumed counts rejected outputs too and stops just after the last accepted one; at() throws
  // if z runs out first.
  for (consumed = 0; values.size() < count; ++consumed) {
    const std::uint64_t r = z.at(consumed) - 1;
    if (r < limit) values.push_back(static_cast<I>(low + static_cast<std::int64_t>(r % width)));
  }
  return values;
}

template <typename I>
void check_integers(std::int64_t low, std::uint64_t width, std::size_t count, std::uint64_t position = 12) {
  SCOPED_TRACE(testing::Message() << "imin " << low << ", width " << width << ", count " << count);
  kiv_stream stream = make_stream(2, 3);
  stream.position = position;
  kiv_stream_draw draw;
  draw.count = count;
  draw.low_bits = static_cast<std::uint64_t>(low);
  draw.width = width;
  std::vector<I> got(count);
  unsigned long long consumed = 0;
  ASSERT_EQ(kiv_stream_generate_integers<I>(stream, draw, got.data(), consumed).mnemonic, nullptr);
  std::uint64_t expected_consumed = 0;
  // Just under half of the outputs are rejected at worst, so count values take about 2 * count
  // outputs; the rest is room for chance.
  const auto z = outputs(stream, position, 3 * count + 64);
  EXPECT_EQ(got, expected_integers<I>(z, low, width, count, expected_consumed));
  EXPECT_EQ(consumed, expected_consumed);

  // Two draws one after the other equal one draw of both.
  const std::size_t first = count / 3;
  std::vector<I> parts(count);
  draw.count = first;
  unsigned long long first_consumed = 0;
  ASSERT_EQ(kiv_stream_generate_integers<I>(stream, draw, parts.data(), first_consumed).mnemonic, nullptr);
  // Advance by positions consumed, not by values produced, or the second draw would reread outputs
  // the first had already examined.
  stream.position += first_consumed;
  draw.count = count - first;
  unsigned long long second_consumed = 0;
  ASSERT_EQ(kiv_stream_generate_integers<I>(stream, draw, parts.data() + first, second_consumed).mnemonic, nullptr);
  EXPECT_EQ(parts, got);
  EXPECT_EQ(first_consumed + second_consumed, consumed);
}

TEST(StreamDraws, IntegersByRejectionFromTheCombinedOutputs) {
  check_integers<double>(1, 100, 5000);
  check_integers<double>(-(std::int64_t{1} << 30), (std::uint64_t{1} << 31) + 1, 20000);  // about half rejected
  check_integers<double>(0, ref::m1, 3000);                                                // none rejected
  // A float holds integers exactly up to 2^24 in magnitude, so the whole range -16777216 to
  // 16777215 is representable.
  check_integers<float>(-(1 << 24), 1u << 25, 3000);
  check_integers<std::int8_t>(-128, 256, 3000);
  check_integers<std::uint8_t>(0, 2, 1025);
  // The top value is -2147483648 + 4294967086 = 2147483438, still inside int32.
  check_integers<std::int32_t>(-2147483647 - 1, 4294967087u, 2000);
  check_integers<std::int64_t>(INT64_MIN, 1000, 2000);
  check_integers<std::uint16_t>(65000, 536, 2000, two_to_63 - 500);  // across 2^63
}

TEST(StreamDraws, IntegersNearTheTopOfUint64) {
  // imin = 2^64 - 10, as its two's-complement pattern.
  kiv_stream stream = make_stream(1, 1);
  kiv_stream_draw draw;
  draw.count = 1000;
  draw.low_bits = last_position - 9;
  draw.width = 10;
  std::vector<std::uint64_t> got(draw.count);
  unsigned long long consumed = 0;
  ASSERT_EQ(kiv_stream_generate_integers<std::uint64_t>(stream, draw, got.data(), consumed).mnemonic, nullptr);
  const auto z = outputs(stream, 0, draw.count);
  // Comparing got[i] with z[i] relies on no output being rejected before it; width 10 rejects only
  // the 7 highest of the 4294967087 values of r. The largest result is 2^64 - 1, so the sum does
  // not wrap.
  for (std::size_t i = 0; i < draw.count; ++i) ASSERT_EQ(got[i], last_position - 9 + (z[i] - 1) % 10);
}

TEST(StreamDraws, IntegersThatRunOutOfPositionsAreRefused) {
  kiv_stream stream = make_stream(1, 1);
  stream.position = last_position - 40;
  kiv_stream_draw draw;
  draw.count = 30;
  draw.low_bits = 0;
  draw.width = (std::uint64_t{1} << 31) + 1;  // about half rejected: 40 positions hold too few
  std::vector<double> got(draw.count);
  unsigned long long consumed = 0;
  // Thirty values would fit the positions left if none were rejected, so the refusal has to come
  // from the rejections: about 60 outputs are needed.
  EXPECT_STREQ(kiv_stream_generate_integers<double>(stream, draw, got.data(), consumed).mnemonic, "position");
}

}  // namespace
