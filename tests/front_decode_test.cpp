// The fronts' argument decoding, without a MATLAB or Octave host.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "front_support.h"
#include "kiv_front_args.h"

namespace {

// Neither can be truncated to an integer, so the decoder has to catch them before it converts.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

struct call {
  argument m, n, seed1, seed2, offset;
};

// The counts are set apart from the values, so a test can claim four inputs while all five
// descriptions are filled in, and the count alone decides the outcome.
kiv_front_decoded decode(const call& c, int inputs = 5, int outputs = 1) {
  kiv_front_arguments arguments;
  arguments.inputs = inputs;
  arguments.outputs = outputs;
  arguments.m = c.m.value;
  arguments.n = c.n.value;
  arguments.seed1 = c.seed1.value;
  arguments.seed2 = c.seed2.value;
  arguments.offset = c.offset.value;
  return kiv_front_decode(arguments);
}

argument s() { return doubles({12345, 12345, 12345}); }
// Varies the sizes and the offset over seeds that are known to be accepted, so a refusal can only
// come from what the case changed.
call plain(argument m, argument n, argument offset = d(0)) { return {std::move(m), std::move(n), s(), s(), std::move(offset)}; }
// Varies the seeds at a fixed 128 x 128 = 16384 = 64*256 elements, the smallest non-zero size that
// keeps the size rule.
call seeded(argument seed1, argument seed2, argument offset = d(0)) {
  return {d(128), d(128), std::move(seed1), std::move(seed2), std::move(offset)};
}

TEST(FrontDecode, AcceptedCallsAndTheirConversions) {
  using c = kiv_front_class;
  struct accepted_case {
    const char* what;
    call input;
    // Sizes are cut towards zero before the sign is judged: 128.9 gives 128 and -0.5 gives 0,
    // while -1 is refused in the next test. np is m*n / 16384, so 16384 x 3 gives 3 and the empty
    // 0 x 5 gives 0. The largest product, 16384 * 131071 = 2^31 - 16384, is the last multiple of
    // 16384 that fits in an int.
    int m, n, np;
    // Words are cut towards zero and then taken modulo 2^32: -1 gives 4294967295, 2^32 + 7 gives
    // 7, -4294967297.0 gives 4294967295 again, and -0.9 gives 0. Integer classes follow the same
    // rule, so int8 -128 becomes 2^32 - 128 = 4294967168. Words between the modulus and 2^32 are
    // kept, not reduced.
    std::array<unsigned int, 3> seed1;
    // Covers the full unsigned range, 2^64 - 1 included. The case 2^53 + 1 has no exact double, so
    // it shows that a uint64 is read as an integer. The single 16777217.0f is already rounded to
    // 16777216 = 2^24 before the decoder sees it.
    unsigned long long offset;
  };
  // The words of s(), expected wherever a case changes only the sizes or the offset.
  const std::array<unsigned int, 3> k{12345, 12345, 12345};
  const accepted_case cases[] = {
      {"128 x 128", plain(d(128), d(128)), 128, 128, 1, k, 0},
      {"np = 3", plain(d(16384), d(3)), 16384, 3, 3, k, 0},
      {"0 x 5", plain(d(0), d(5)), 0, 5, 0, k, 0},
      {"truncated size", plain(d(128.9), d(128)), 128, 128, 1, k, 0},
      {"-0.5 is 0", plain(d(-0.5), d(5)), 0, 5, 0, k, 0},
      {"the largest size, 2^31 - 16384", plain(d(16384), d(131071)), 16384, 131071, 131071, k, 0},
      {"integer sizes", plain(numeric<std::int8_t>(c::int8_class, {64}), numeric<std::uint64_t>(c::uint64_class, {256})),
       64, 256, 1, k, 0},
      {"single size", plain(numeric<float>(c::single_class, {128.5f}), d(128)), 128, 128, 1, k, 0},
      {"seed words modulo 2^32", seeded(doubles({4294967296.0 + 7, -1, 4294967295.7}), s()), 128, 128, 1,
       {7, 4294967295u, 4294967295u}, 0},
      {"seed words truncated", seeded(doubles({12345.9, -4294967297.0, -0.9}), s()), 128, 128, 1,
       {12345, 4294967295u, 0}, 0},
      {"seed at -2^63", seeded(doubles({-9223372036854775808.0, 1, 2}), s()), 128, 128, 1, {0, 1, 2}, 0},
      {"int32 seed", seeded(numeric<std::int32_t>(c::int32_class, {-1, 2, 3}), s()), 128, 128, 1, {4294967295u, 2, 3}, 0},
      {"uint32 seed", seeded(numeric<std::uint32_t>(c::uint32_class, {4294967295u, 0, 1}), s()), 128, 128, 1,
       {4294967295u, 0, 1}, 0},
      {"int64 seed, exactly", seeded(numeric<std::int64_t>(c::int64_class, {INT64_MIN, INT64_MAX, -4294967297LL}), s()),
       128, 128, 1, {0, 4294967295u, 4294967295u}, 0},
      {"uint64 seed at 2^63 and above", seeded(numeric<std::uint64_t>(c::uint64_class, {1ull << 63, UINT64_MAX, 5}), s()),
       128, 128, 1, {0, 4294967295u, 5}, 0},
      {"int8 and int16 seeds", seeded(numeric<std::int8_t>(c::int8_class, {-128, 127, 0}), s()), 128, 128, 1,
       {4294967168u, 127, 0}, 0},
      {"more than three seed elements", seeded(doubles({1, 2, 3, 99}), s()), 128, 128, 1, {1, 2, 3}, 0},
      {"two zero words", seeded(doubles({0, 0, 1}), doubles({0, 0, 1})), 128, 128, 1, {0, 0, 1}, 0},
      {"m1 and 0 beside a non-zero word", seeded(doubles({4294967087.0, 0, 1}), s()), 128, 128, 1, {4294967087u, 0, 1}, 0},
      {"offset 1e19", plain(d(128), d(128), d(1e19)), 128, 128, 1, k, 10000000000000000000ull},
      {"offset 2^63", plain(d(128), d(128), d(9223372036854775808.0)), 128, 128, 1, k, 1ull << 63},
      {"offset truncated", plain(d(128), d(128), d(7.99)), 128, 128, 1, k, 7},
      {"offset -0.5", plain(d(128), d(128), d(-0.5)), 128, 128, 1, k, 0},
      {"uint64 offset 2^53 + 1", plain(d(128), d(128), numeric<std::uint64_t>(c::uint64_class, {(1ull << 53) + 1})), 128,
       128, 1, k, (1ull << 53) + 1},
      {"uint64 offset 2^64 - 1", plain(d(128), d(128), numeric<std::uint64_t>(c::uint64_class, {UINT64_MAX})), 128, 128,
       1, k, UINT64_MAX},
      {"int64 offset", plain(d(128), d(128), numeric<std::int64_t>(c::int64_class, {INT64_MAX})), 128, 128, 1, k,
       9223372036854775807ull},
      {"single offset", plain(d(128), d(128), numeric<float>(c::single_class, {16777217.0f})), 128, 128, 1, k, 16777216},
  };
  for (const auto& c : cases) {
    const kiv_front_decoded decoded = decode(c.input);
    // Stops at the first refusal, because the request checked below has a meaning only for an
    // accepted call; the refusal's message tells why.
    ASSERT_TRUE(decoded.accepted) << c.what << ": " << decoded.refusal.message;
    EXPECT_EQ(decoded.request.m, c.m) << c.what;
    EXPECT_EQ(decoded.request.n, c.n) << c.what;
    EXPECT_EQ(decoded.request.np, c.np) << c.what;
    // The request holds a plain array, which EXPECT_EQ would not compare by content, so both sides
    // become vectors.
    EXPECT_EQ(std::vector<unsigned int>(decoded.request.seed1, decoded.request.seed1 + 3),
              std::vector<unsigned int>(c.seed1.begin(), c.seed1.end()))
        << c.what;
    EXPECT_EQ(decoded.request.offset, c.offset) << c.what;
  }
}

TEST(FrontDecode, RefusedCalls) {
  using c = kiv_front_class;
  struct refused_case {
    call input;
    // Compared in full, since it becomes the second half of the error identifier that callers can
    // test for.
    const char* mnemonic;
    // Only has to occur somewhere in the message, so a case pins the part that names the argument,
    // its limit or its value and leaves the rest free.
    const char* message_part;
  };
  // Several cases sit on a boundary or fix which check wins. 2147483648 x 0 is refused although
  // its product is 0, so each size is limited by itself, and 131072 * 16384 = 2^31 is one past the
  // largest int. A double seed word of 2^63 is refused, while the uint64 of that value is accepted
  // above. The seed {m1, 2^32, -2^32} is degenerate because words wrap modulo 2^32 first: 2^32
  // becomes 0, whereas modulo m1 alone it would leave 209.
  const refused_case cases[] = {
      {plain(d(100), d(100)), "multiple", "m*n need to be a multiple of 64*256"},
      {plain(d(16383), d(1)), "multiple", "m*n need to be a multiple of 64*256"},
      {plain(d(2147483647.0), d(1)), "multiple", "m*n need to be a multiple of 64*256"},  // 2^31 - 1
      {plain(d(2147483648.0), d(0)), "tooLarge", "m must be at most 2147483647, got 2147483648"},
      {plain(d(nan), d(128)), "size", "m must be finite"},
      {plain(d(128), d(inf)), "size", "n must be finite"},
      {plain(d(-1), d(16384)), "size", "m must not be negative"},
      {plain(d(-1e300), d(16384)), "size", "m must not be negative"},
      {plain(numeric<std::int32_t>(c::int32_class, {-5}), d(16384)), "size", "m must not be negative, got -5"},
      {plain(numeric<std::uint32_t>(c::uint32_class, {2147483648u}), d(0)), "tooLarge", "m must be at most 2147483647"},
      {plain(doubles({128, 1}), d(128)), "size", "m must be a scalar, got 2 elements"},
      {plain(doubles({}), d(128)), "size", "m must be a scalar, got 0 elements"},
      {plain(without_data(c::char_class, "char"), d(128)), "size", "m must be numeric (double, single or an integer class), got a value of class char"},
      {plain(d(128), without_data(c::logical_class, "logical")), "size", "class logical"},
      {plain(without_data(c::other_class, "cell"), d(128)), "size", "class cell"},
      {plain(without_data(c::double_class, "double", true), d(128)), "size", "m must be real"},
      {plain(without_data(c::double_class, "double", false, true), d(128)), "size", "m must be a full array"},
      {plain(d(65536), d(65536)), "tooLarge", "fit in a signed 32-bit integer"},
      {plain(d(131072), d(16384)), "tooLarge", "fit in a signed 32-bit integer"},  // 2^31
      {plain(d(3e9), d(0)), "tooLarge", "m must be at most 2147483647"},
      {seeded(doubles({1, 2}), s()), "seed", "seed1 must have at least 3 elements, got 2"},
      {seeded(s(), doubles({})), "seed", "seed2 must have at least 3 elements, got 0"},
      {seeded(s(), without_data(c::other_class, "struct")), "seed", "seed2 must be numeric"},
      {seeded(without_data(c::double_class, "double", true), s()), "seed", "seed1 must be real"},
      {seeded(without_data(c::double_class, "double", false, true), s()), "seed", "seed1 must be a full array"},
      {seeded(s(), doubles({1, nan, 3})), "seed", "seed2(2) must be finite"},
      {seeded(doubles({1, 2, -inf}), s()), "seed", "seed1(3) must be finite"},
      {seeded(doubles({1, 2, 9223372036854775808.0}), s()), "seed", "seed1(3) must lie in [-2^63, 2^63)"},  // 2^63
      {seeded(doubles({1, 2, 1e30}), s()), "seed", "seed1(3) must lie in [-2^63, 2^63)"},
      {seeded(doubles({0, 0, 0}), s()), "degenerateSeed", "seed1 must have a word that is not zero modulo 4294967087"},
      {seeded(doubles({4294967087.0, 4294967296.0, -4294967296.0}), s()), "degenerateSeed", "seed1 must have a word"},
      {seeded(numeric<std::uint32_t>(c::uint32_class, {4294967087u, 0, 4294967087u}), s()), "degenerateSeed", "seed1"},
      {seeded(s(), doubles({4294944443.0, 0, 4294944443.0})), "degenerateSeed",
       "seed2 must have a word that is not zero modulo 4294944443"},
      {seeded(s(), doubles({0, 0, 0})), "degenerateSeed", "seed2 must have a word"},
      {plain(d(128), d(128), d(nan)), "offset", "offset must be finite"},
      {plain(d(128), d(128), d(-inf)), "offset", "offset must be finite"},
      {plain(d(128), d(128), d(-1)), "offset", "offset must not be negative"},
      {plain(d(128), d(128), numeric<std::int64_t>(c::int64_class, {INT64_MIN})), "offset",
       "offset must not be negative, got -9223372036854775808"},
      {plain(d(128), d(128), d(18446744073709551616.0)), "offset", "offset must be below 2^64"},
      {plain(d(128), d(128), doubles({7, 1})), "offset", "offset must be a scalar, got 2 elements"},
      {plain(d(128), d(128), without_data(c::logical_class, "logical")), "offset", "offset must be numeric"},
  };
  for (const auto& c : cases) {
    const kiv_front_decoded decoded = decode(c.input);
    // An accepted call carries no refusal to compare, so the test ends here instead of reading
    // one.
    ASSERT_FALSE(decoded.accepted) << c.message_part;
    EXPECT_STREQ(decoded.refusal.mnemonic, c.mnemonic) << decoded.refusal.message;
    EXPECT_NE(decoded.refusal.message.find(c.message_part), std::string::npos) << decoded.refusal.message;
  }
}

// The rule as the first sentence, then the nearest sizes that keep it.
TEST(FrontDecode, SizeRuleRefusalNamesTheNearestSizes) {
  // Fixed opening of the message; the whole text is compared below, so a change of wording or
  // punctuation in the decoder has to be repeated here.
  const std::string rule = "m*n need to be a multiple of 64*256. ";
  const std::string any_size = "; for any size, draw from a stream: s = Kiv_stream (seed1, seed2) gives rand (s, m, n) and randn (s, m, n) (help Kiv_stream).";
  struct hint_case {
    // The step for n is 16384 divided by the greatest common divisor of m and 16384. 1000 = 8 *
    // 125 gives 16384 / 8 = 2048, 100 = 4 * 25 gives 4096, and an odd m such as 999 needs the full
    // 16384.
    double m, n;
    const char* sizes;
  };
  // The multiples on either side of n are offered: for m = 1000, n = 9000 lies between 4 * 2048 =
  // 8192 and 5 * 2048 = 10240. For n = 1000 the lower multiple would be 0, so only 2048 is named.
  // The last two cases straddle the int limit: 131071 * 16384 = 2^31 - 16384 still fits, but
  // 131073 * 16384 = 2^31 + 16384 does not, and then no size is offered.
  const hint_case cases[] = {
      {1000, 1000, "With m = 1000, n = 2048 would do (n a multiple of 2048)"},
      {1000, 9000, "With m = 1000, n = 8192 or n = 10240 would do (n a multiple of 2048)"},
      {999, 999, "With m = 999, n = 16384 would do (n a multiple of 16384)"},
      {999, 40000, "With m = 999, n = 32768 or n = 49152 would do (n a multiple of 16384)"},
      {16383, 1, "With m = 16383, n = 16384 would do (n a multiple of 16384)"},
      {100, 100, "With m = 100, n = 4096 would do (n a multiple of 4096)"},
      {131071, 3, "With m = 131071, n = 16384 would do (n a multiple of 16384)"},
      {131073, 3, "With m = 131073, no n keeps m*n both a multiple of 16384 and within 2147483647"},
  };
  for (const hint_case& c : cases) {
    const kiv_front_decoded decoded = decode(plain(d(c.m), d(c.n)));
    // An assertion, because the text compared next exists only for this kind of refusal.
    ASSERT_STREQ(decoded.refusal.mnemonic, "multiple");
    EXPECT_EQ(decoded.refusal.message, rule + c.sizes + any_size);
  }
  // m = 16384 keeps the rule with every n.
  for (double n : {1.0, 3.0, 999.0}) EXPECT_TRUE(decode(plain(d(16384), d(n))).accepted) << n;
}

TEST(FrontDecode, ArgumentAndResultCounts) {
  // Sizes, seeds and offset are valid in all of these calls, so only the counts can cause a
  // refusal: exactly five inputs are needed, and one too few, none at all and one too many all
  // fail alike.
  EXPECT_STREQ(decode(plain(d(128), d(128)), 4).refusal.mnemonic, "nargin");
  EXPECT_STREQ(decode(plain(d(128), d(128)), 0).refusal.mnemonic, "nargin");
  EXPECT_STREQ(decode(plain(d(128), d(128)), 6).refusal.mnemonic, "nargin");
  EXPECT_STREQ(decode(plain(d(128), d(128)), 5, 2).refusal.mnemonic, "nargout");
  // A call that assigns its result to nothing reports 0 outputs and still yields a value, so 0 has
  // to pass just as 1 does.
  EXPECT_TRUE(decode(plain(d(128), d(128)), 5, 0).accepted) << "ans takes the result";
}

}  // namespace
