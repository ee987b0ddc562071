// The stream objects' native calls, decoded without a MATLAB or Octave host.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "stream_support.h"

namespace {

using c = kiv_front_class;
// Three limits meet at this value: the largest StreamIndex accepted, the first size refused (sizes
// must lie below 2^63), and the bit pattern of INT64_MIN when a signed lower bound is kept in an
// unsigned word.
constexpr std::uint64_t two_to_63 = std::uint64_t{1} << 63;
// 2^64 - 1, the highest position a place can hold. The tests near the end of a substream count
// back from it: from last - 10 a draw can use ten positions and land exactly on last.
constexpr std::uint64_t last = ~std::uint64_t{0};

// The words of one fixed stream, with no StreamIndex or Substream given. The seeds are small,
// nonzero and below both moduli, so reduction leaves them as they are and no seed rule gets in the
// way of what a test is about.
std::vector<std::uint64_t> created() {
  const kiv_stream_decoded decoded =
      decode({text("create"), doubles({1, 2, 3}), doubles({4, 5, 6})}, 1);
  // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so cannot
  // stand in a function that returns a vector.
  EXPECT_TRUE(decoded.accepted) << decoded.refusal.message;
  return words_of(decoded.stream);
}

// A new stream's words and a place at this position of substream 1.
std::vector<argument> at_position(std::uint64_t position) { return {u64(created()), u64({1, position})}; }

// Puts a native call together in the order the decoder expects: the operation's name, then what
// the stream object keeps (its words and its place), then what the user typed. Refusal cases pass
// a kept list that is too short or has wrong lengths, so nothing is checked here.
std::vector<argument> call(const char* operation, std::vector<argument> kept, std::vector<argument> rest) {
  std::vector<argument> arguments = {text(operation)};
  arguments.insert(arguments.end(), kept.begin(), kept.end());
  arguments.insert(arguments.end(), rest.begin(), rest.end());
  return arguments;
}

// One seed's words, pinned: h is MurmurHash3's fmix32 of the seed (values
// computed apart from this code), then [h >> 16, h & 0xffff, 12345] for
// both components. 4294967087 and above are seeds as any other.
TEST(StreamDecode, OneSeedGivesFixedWordsForBothComponents) {
  // Seed 1 hashes to 0x514e28b7, whose halves are 0x514e = 20814 and 0x28b7 = 10423. Seed 0 hashes
  // to 0, so there only the constant third word keeps the seeds from being all zero, which create
  // refuses as degenerate.
  const struct {
    double seed;
    // The upper and lower 16 bits of the hash. Each half is below 65536, far under both moduli, so
    // the same three words serve both components without reduction.
    std::uint64_t high, low;
  } cases[] = {{0, 0, 0},
               {1, 20814, 10423},
               {42, 2175, 52572},
               {4294967086.0, 5566, 14683},
               {4294967087.0, 30375, 40208},
               {4294967295.0, 33265, 28473}};
  for (const auto& k : cases) {
    const kiv_stream_decoded decoded =
        decode({text("create"), d(k.seed), text("StreamIndex"), d(2), text("Substream"), d(3)}, 2);
    ASSERT_TRUE(decoded.accepted) << decoded.refusal.message;
    const std::vector<std::uint64_t> words = words_of(decoded.stream);
    // Word 0 is the format version, words 1 to 3 and 4 to 6 are the two components' seeds, and
    // word 7 is the stream index. Only these eight are compared; the words after them are derived
    // from them.
    EXPECT_EQ(std::vector<std::uint64_t>(words.begin(), words.begin() + 8),
              (std::vector<std::uint64_t>{2, k.high, k.low, 12345, k.high, k.low, 12345, 2}))
        << "seed " << k.seed;
    // The Substream option ends up in the place, next to position 0, and not in the eight words
    // compared above.
    EXPECT_EQ(place_of(decoded.stream), (std::vector<std::uint64_t>{3, 0}));
  }
  // Any class of whole number.
  const kiv_stream_decoded as_uint32 =
      decode({text("create"), numeric<std::uint32_t>(c::uint32_class, {42})}, 2);
  ASSERT_TRUE(as_uint32.accepted);
  // Index 2 is the low half of the hash in the first component, so 52572 shows that a uint32 42 is
  // hashed as the same number as a double 42.
  EXPECT_EQ(words_of(as_uint32.stream)[2], 52572u);
}

// Follows a stream from create through a State row and back, then moves its place. Reduction comes
// after the range check: 4294967087 + 5 is still below 2^32, so it is accepted and then becomes 5,
// while 4294944443 in the second component becomes 0.
TEST(StreamDecode, CreateReducesTheSeedsAndKeepsTheState) {
  const kiv_stream_decoded decoded =
      decode({text("create"), doubles({4294967087.0 + 5, 4294967295.0, 7}),
              numeric<std::uint32_t>(c::uint32_class, {4294944443u, 1, 2}), text("StreamIndex"), d(3),
              text("Substream"), d(9)},
             1);
  ASSERT_TRUE(decoded.accepted) << decoded.refusal.message;
  const std::vector<std::uint64_t> words = words_of(decoded.stream);
  // 2^32 - 1 is 208 modulo m1.
  EXPECT_EQ(std::vector<std::uint64_t>(words.begin(), words.begin() + 8),
            (std::vector<std::uint64_t>{2, 5, 208, 7, 0, 1, 2, 3}));
  EXPECT_EQ(place_of(decoded.stream), (std::vector<std::uint64_t>{9, 0}));

  // A State row gives the same words and place, position included.
  std::vector<std::uint64_t> state(words.begin(), words.begin() + 8);
  // Version 1 carries no check word, so the row can be put together by hand here without computing
  // a hash.
  state[0] = 1;  // a State of version 1, the first 10 words
  // A State row ends with the place: substream 9, then position 1234. The position differs from
  // the 0 that create gives, so a restore that dropped it would fail below.
  state.insert(state.end(), {9, 1234});
  const kiv_stream_decoded restored = decode({text("state"), u64(state)}, 2);
  ASSERT_TRUE(restored.accepted) << restored.refusal.message;
  // The whole vector is compared although the row held only its first eight words. The rest must
  // therefore be computed again from the seeds and the stream index, and must come out identical.
  EXPECT_EQ(words_of(restored.stream), words);
  EXPECT_EQ(place_of(restored.stream), (std::vector<std::uint64_t>{9, 1234}));

  // The place of a substream, and a new position in it.
  const kiv_stream_decoded moved = decode({text("substream"), d(4)}, 1);
  ASSERT_TRUE(moved.accepted) << moved.refusal.message;
  EXPECT_EQ(place_of(moved.stream), (std::vector<std::uint64_t>{4, 0}));
  // The current place comes first and the wanted position second; the substream in the place is
  // carried over. The highest position is a valid place, even though a draw of one value from
  // there is refused.
  const kiv_stream_decoded sought = decode({text("position"), u64({4, 0}), u64({last})}, 1);
  ASSERT_TRUE(sought.accepted) << sought.refusal.message;
  EXPECT_EQ(place_of(sought.stream), (std::vector<std::uint64_t>{4, last}));
}

// The seeds given as two vectors, the stream's words 2 to 7 if accepted.
kiv_stream_decoded created_from(const argument& seed1, const argument& seed2) {
  return decode({text("create"), seed1, seed2}, 2);
}

// Each seed word alone at the edges of its rule: a whole number from 0 to
// 2^32 - 1 of any numeric class, then reduced modulo its component's
// modulus; nothing wrapped, nothing truncated. The other words stay those of
// [1 2 3] and [4 5 6], so that no other rule (degenerate seeds) decides.
TEST(StreamDecode, EachSeedWordIsAWholeNumberBelow2To32ThenReduced) {
  // Both moduli are below 2^32, so a seed word may pass the range check and still need reducing.
  const std::uint64_t moduli[2] = {4294967087u, 4294944443u};
  const std::vector<double> base[2] = {{1, 2, 3}, {4, 5, 6}};
  // The edges are 0, both sides of each modulus, and 2^32 - 1. Both components take the same list:
  // 4294967086 stays as it is in the first, but becomes 4294967086 - 4294944443 = 22643 in the
  // second.
  const double accepted[] = {0, 1, 4294944442.0, 4294944443.0, 4294967086.0, 4294967087.0, 4294967295.0};
  // Values that a looser rule would let through: -4294967087 is 0 modulo the first modulus, -0.5
  // truncates to 0, and 4294967294.5 lies inside the range but is not whole. NaN fails ordinary
  // comparisons, so it needs a case of its own.
  const double refused[] = {-1, 4294967296.0, 3.5, 0.5, 4294967294.5, -4294967087.0, -0.5,
                            std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300};
  for (int component = 0; component < 2; ++component) {
    for (int word = 0; word < 3; ++word) {
      // Replaces one component's seed and leaves the other at its base value, so an answer can
      // only come from the changed vector.
      const auto with = [&](const argument& changed) {
        return component == 0 ? created_from(changed, doubles(base[1])) : created_from(doubles(base[0]), changed);
      };
      const auto seed_with = [&](double x) {
        std::vector<double> seed = base[component];
        seed[word] = x;
        return doubles(seed);
      };
      for (const double x : accepted) {
        const kiv_stream_decoded decoded = with(seed_with(x));
        ASSERT_TRUE(decoded.accepted) << component << " " << word << " " << x << ": " << decoded.refusal.message;
        const std::vector<std::uint64_t> words = words_of(decoded.stream);
        // The 1 skips the version word and each component takes three words, so component 1, word
        // 2 is at 1 + 3 + 2 = 6, the last seed word before the stream index.
        EXPECT_EQ(words[1 + 3 * component + word], static_cast<std::uint64_t>(x) % moduli[component])
            << "seed" << component + 1 << "(" << word + 1 << ") = " << x;
      }
      // Messages count from 1 as MATLAB does, so component 1, word 2 is reported as seed2(3).
      const std::string name = "seed" + std::to_string(component + 1) + "(" + std::to_string(word + 1) + ")";
      for (const double x : refused) {
        const kiv_stream_decoded decoded = with(seed_with(x));
        ASSERT_FALSE(decoded.accepted) << name << " = " << x;
        EXPECT_STREQ(decoded.refusal.mnemonic, "seed");
        // rfind with start 0 can match only at the beginning, so this is a prefix test. The value
        // printed after "got" is left out, which spares the test from depending on how NaN,
        // infinities or 1e300 are formatted.
        EXPECT_EQ(decoded.refusal.message.rfind(name + " must be a whole number from 0 to 4294967295, got ", 0), 0u)
            << decoded.refusal.message;
      }
      // Integer classes: exactly, at both ends, and the wrapped words the
      // five-argument functions would take are refused here.
      const auto integer_seed = [&](auto type_tag, kiv_front_class value_class, auto x) {
        using T = decltype(type_tag);
        std::vector<T> seed(base[component].begin(), base[component].end());
        seed[word] = static_cast<T>(x);
        return with(numeric<T>(value_class, seed));
      };
      const kiv_stream_decoded top = integer_seed(std::uint32_t{}, c::uint32_class, 4294967295u);
      ASSERT_TRUE(top.accepted) << top.refusal.message;
      // 4294967295 leaves 208 in the first component and 22852 in the second.
      EXPECT_EQ(words_of(top.stream)[1 + 3 * component + word], 4294967295u % moduli[component]);
      const kiv_stream_decoded modulus = integer_seed(std::uint64_t{}, c::uint64_class, moduli[component]);
      ASSERT_TRUE(modulus.accepted) << modulus.refusal.message;
      // A word equal to its modulus becomes 0. That is accepted because the other two words of the
      // vector are not 0.
      EXPECT_EQ(words_of(modulus.stream)[1 + 3 * component + word], 0u);
      EXPECT_TRUE(integer_seed(std::int64_t{}, c::int64_class, 0).accepted);
      EXPECT_STREQ(integer_seed(std::int64_t{}, c::int64_class, -1).refusal.mnemonic, "seed");
      EXPECT_STREQ(integer_seed(std::int8_t{}, c::int8_class, -1).refusal.mnemonic, "seed");
      // Cut to 32 bits, 2^32 would turn into a harmless 0, so the range has to be checked at full
      // width.
      EXPECT_STREQ(integer_seed(std::uint64_t{}, c::uint64_class, 4294967296ull).refusal.mnemonic, "seed");
      // Kept to 32 bits, this value would wrap to 209, and modulo the first modulus it would be 0.
      // Either would pass for a good seed, so the sign has to be checked first.
      EXPECT_STREQ(integer_seed(std::int64_t{}, c::int64_class, -4294967087ll).refusal.mnemonic, "seed");
    }
  }
}

// How the arguments after the stream become dimensions and a result class. A single size n means n
// by n, also when it comes as a one-element vector, while a longer vector gives the dimensions one
// by one.
TEST(StreamDecode, DrawsTheirSizesAndClasses) {
  struct draw_case {
    const char* what;
    // Everything after the words and place, so a trailing class name or "like" with its prototype
    // belongs here too.
    std::vector<argument> sizes;
    std::vector<std::uint64_t> dims;
    c result_class;
  };
  // Large sizes are paired with a 0, as in 65535 by 0 or 2^20 by 0, so the results stay empty and
  // only the reading of the sizes decides. INT32_MIN and INT64_MIN are here because they cannot be
  // negated in their own class; they must still count as 0.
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
      // A size of every numeric class, negative ones too.
      {"single sizes", {numeric<float>(c::single_class, {2}), numeric<float>(c::single_class, {-1})}, {2, 0},
       c::double_class},
      {"int8 sizes", {numeric<std::int8_t>(c::int8_class, {127}), numeric<std::int8_t>(c::int8_class, {-128})},
       {127, 0}, c::double_class},
      {"uint8 sizes", {numeric<std::uint8_t>(c::uint8_class, {255}), numeric<std::uint8_t>(c::uint8_class, {0})},
       {255, 0}, c::double_class},
      {"int16 sizes", {numeric<std::int16_t>(c::int16_class, {-32768}), numeric<std::int16_t>(c::int16_class, {7})},
       {0, 7}, c::double_class},
      {"uint16 sizes", {numeric<std::uint16_t>(c::uint16_class, {65535}), numeric<std::uint16_t>(c::uint16_class, {0})},
       {65535, 0}, c::double_class},
      {"int32 sizes", {numeric<std::int32_t>(c::int32_class, {INT32_MIN}), numeric<std::int32_t>(c::int32_class, {3})},
       {0, 3}, c::double_class},
      {"uint32 sizes", {numeric<std::uint32_t>(c::uint32_class, {4}), numeric<std::uint32_t>(c::uint32_class, {0})},
       {4, 0}, c::double_class},
      {"int64 sizes", {numeric<std::int64_t>(c::int64_class, {INT64_MIN}), numeric<std::int64_t>(c::int64_class, {5})},
       {0, 5}, c::double_class},
      {"a negative vector", {numeric<std::int16_t>(c::int16_class, {-3, 2, -1})}, {0, 2, 0}, c::double_class},
  };
  for (const draw_case& k : cases) {
    const kiv_stream_decoded decoded = decode(call("rand", at_position(0), k.sizes));
    ASSERT_TRUE(decoded.accepted) << k.what << ": " << decoded.refusal.message;
    // The dimensions are copied into a vector of uint64 so that they can be compared with the
    // expected list. The comparison covers their number as well as their values.
    EXPECT_EQ(std::vector<std::uint64_t>(decoded.draw.dims.begin(), decoded.draw.dims.end()), k.dims) << k.what;
    EXPECT_EQ(decoded.draw.result_class, k.result_class) << k.what;
  }
}

// A range is decoded to its lower bound and its number of values, imax - imin + 1. A single bound
// means 1 to imax, so 10 gives lower bound 1 and width 10, and [-5 5] gives width 11.
TEST(StreamDecode, RandiRanges) {
  struct range_case {
    std::vector<argument> arguments;
    // The lower bound as a 64-bit two's complement pattern, so that one field serves signed and
    // unsigned classes: -5 is held as 2^64 - 5 and INT64_MIN as 2^63. The result class tells which
    // reading applies.
    std::uint64_t low_bits, width;
    c result_class;
  };
  // The int64 and uint64 rows sit at the ends of their classes, where a detour through double
  // would lose the low digits: INT64_MIN + 9 has no exact double. The range 0 to 4294967086 has
  // exactly the greatest width allowed.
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
    const kiv_stream_decoded decoded = decode(call("randi", at_position(0), k.arguments));
    ASSERT_TRUE(decoded.accepted) << decoded.refusal.message;
    EXPECT_EQ(decoded.draw.low_bits, k.low_bits);
    EXPECT_EQ(decoded.draw.width, k.width);
    EXPECT_EQ(decoded.draw.result_class, k.result_class);
  }
}

// Every integer class at its bounds, on both sides: the class's own least
// and greatest values are taken as bounds (the range at most m1 values
// wide), one past either is refused; so is a range one value wider than m1.
TEST(StreamDecode, RandiBoundsOfEveryIntegerClass) {
  struct bounds {
    const char* name;
    double low, high;  // the class's range, exact as doubles here
  };
  // The 64-bit classes are not in this table because their greatest values are not exact as
  // doubles. For single the bounds are 2^24 either way: up to there it holds every whole number,
  // but not 16777217.
  const bounds classes[] = {{"int8", -128, 127},          {"uint8", 0, 255},
                            {"int16", -32768, 32767},     {"uint16", 0, 65535},
                            {"int32", -2147483648.0, 2147483647.0}, {"uint32", 0, 4294967295.0},
                            {"single", -16777216, 16777216}};
  const double widest = 4294967087.0;  // m1 values
  for (const bounds& k : classes) {
    // The -1 is there because both ends count. For int32 this gives -2147483648 + 4294967086 =
    // 2147483438; for int8 the class ends first and the result is simply 127.
    const double low_top = std::min(k.high, k.low + widest - 1);  // the widest range from the least value
    // The mirror image, counted down from the greatest value: -2147483439 for int32 and 209 for
    // uint32. For the narrower classes it is the class's least value.
    const double high_bottom = std::max(k.low, k.high - widest + 1);
    EXPECT_TRUE(decode(call("randi", at_position(0), {doubles({k.low, low_top}), text(k.name)})).accepted) << k.name;
    EXPECT_TRUE(decode(call("randi", at_position(0), {doubles({high_bottom, k.high}), text(k.name)})).accepted)
        << k.name;
    // One below the least value, for example [-129 127] for int8. It must be refused and not
    // saturated to -128.
    const kiv_stream_decoded below = decode(call("randi", at_position(0), {doubles({k.low - 1, low_top}), text(k.name)}));
    EXPECT_FALSE(below.accepted) << k.name;
    EXPECT_STREQ(below.refusal.mnemonic, "range") << k.name;
    const kiv_stream_decoded above =
        decode(call("randi", at_position(0), {doubles({high_bottom, k.high + 1}), text(k.name)}));
    EXPECT_FALSE(above.accepted) << k.name;
    EXPECT_STREQ(above.refusal.mnemonic, "range") << k.name;
    if (k.high - k.low + 1 > widest) {  // int32, uint32: the whole class is one value too wide, or more
      // The upper bound low_top + 1 still belongs to the class, for example 2147483439 for int32,
      // so only the width can be the reason for this refusal.
      EXPECT_FALSE(decode(call("randi", at_position(0), {doubles({k.low, low_top + 1}), text(k.name)})).accepted)
          << k.name;
    }
  }
}

// Published FNV-1a 64-bit hashes (Fowler, Noll and Vo's test vectors).
TEST(StreamState, TheCheckWordIsFnv1a64) {
  // The length comes from strlen, so the terminating zero byte is not hashed. The published values
  // cover the characters alone.
  const auto hash = [](const char* text) {
    return kiv_stream_fnv1a(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
  };
  EXPECT_EQ(hash(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(hash("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(hash("foobar"), 0x85944171f73967e8ull);
}

// The State row that get_state would hand out for these words and this place. It reads kept[0] and
// kept[1], so the list must hold both.
std::vector<std::uint64_t> state_of(const std::vector<argument>& kept) {
  const kiv_stream_decoded decoded = decode({text("get_state"), kept[0], kept[1]}, 1);
  EXPECT_TRUE(decoded.accepted) << decoded.refusal.message;
  // The buffer has the element type that kiv_stream_to_state writes. That type need not be the
  // same as std::uint64_t on a given platform, hence the copy into a vector below.
  unsigned long long state[kiv_stream_state_words];
  kiv_stream_to_state(decoded.stream, state);
  return std::vector<std::uint64_t>(state, state + kiv_stream_state_words);
}

// A State of version 2: the ten words of version 1 with the version word 2,
// then the FNV-1a hash of those ten as 80 little-endian bytes. Any change to
// any word is refused; a State of version 1 (ten words) still loads.
TEST(StreamState, AStateChecksItselfAndVersion1StillLoads) {
  // Its eight bytes all differ, so a hash taken over the bytes in another order would not match.
  const std::uint64_t position = 0x0123456789abcdefull;
  const std::vector<std::uint64_t> state = state_of({u64(created()), u64({77, position})});
  const std::vector<std::uint64_t> words = created();
  std::vector<std::uint64_t> expected(words.begin(), words.begin() + 8);
  expected[0] = 2;
  expected.insert(expected.end(), {77, position});
  unsigned char bytes[80];
  for (int w = 0; w < 10; ++w) {
    // Shifts fix the byte order whatever the host's own order is: the lowest byte of word 9, 0xef,
    // goes to bytes[72].
    for (int b = 0; b < 8; ++b) bytes[8 * w + b] = static_cast<unsigned char>(expected[w] >> (8 * b));
  }
  expected.push_back(kiv_stream_fnv1a(bytes, sizeof bytes));
  EXPECT_EQ(state, expected);

  const kiv_stream_decoded restored = decode({text("state"), u64(state)}, 2);
  ASSERT_TRUE(restored.accepted) << restored.refusal.message;
  EXPECT_EQ(words_of(restored.stream), words);
  EXPECT_EQ(place_of(restored.stream), (std::vector<std::uint64_t>{77, position}));

  // Every single-bit flip of every word (704 of them), and a word changed whole.
  for (int w = 0; w < kiv_stream_state_words; ++w) {
    // Steps 0 to 63 flip one bit each. Step 64 stands for the whole word inverted.
    for (int bit = 0; bit <= 64; ++bit) {
      std::vector<std::uint64_t> edited = state;
      // Shifting a 64-bit value by 64 is undefined in C++, so the last step takes the inverted
      // mask instead.
      edited[w] ^= bit < 64 ? std::uint64_t{1} << bit : ~std::uint64_t{0};
      const kiv_stream_decoded refused = decode({text("state"), u64(edited)}, 2);
      ASSERT_FALSE(refused.accepted) << "word " << w << ", bit " << bit;
      EXPECT_STREQ(refused.refusal.mnemonic, "state");
      // The version is judged before the check word, because it says whether there is one. No
      // single flip turns 2 into 1, so an edited word 0 does not pass for version 1. Edits to the
      // other words, the check word included, must be reported as a mismatch, even where they also
      // break a rule for seeds or substreams.
      const char* expected_text = w == 0 ? "format version" : "the State's check word does not match";
      EXPECT_NE(refused.refusal.message.find(expected_text), std::string::npos)
          << "word " << w << ", bit " << bit << ": " << refused.refusal.message;
    }
  }

  // Dropping the check word and setting the version to 1 gives the older row for the same stream
  // and place.
  std::vector<std::uint64_t> version_1(state.begin(), state.begin() + 10);
  version_1[0] = 1;
  const kiv_stream_decoded old = decode({text("state"), u64(version_1)}, 2);
  ASSERT_TRUE(old.accepted) << old.refusal.message;
  EXPECT_EQ(words_of(old.stream), words);
  EXPECT_EQ(place_of(old.stream), (std::vector<std::uint64_t>{77, position}));
  std::vector<std::uint64_t> version_1_with_check = version_1;
  // The number of words has to agree with the version, ten for version 1 and eleven for version 2,
  // so an extra word is refused and not ignored.
  version_1_with_check.push_back(state[10]);
  EXPECT_FALSE(decode({text("state"), u64(version_1_with_check)}, 2).accepted) << "version 1 has ten words";
}

// Each row gives a call, the mnemonic it must be refused with, and a piece of the message. The
// mnemonic must match exactly, while the message needs only to contain its piece, so the rest of
// its wording may change.
TEST(StreamDecode, Refusals) {
  struct refused_case {
    std::vector<argument> arguments;
    const char* mnemonic;
    const char* message_part;
  };
  const std::vector<argument> kept = at_position(0);
  std::vector<std::uint64_t> state = created();
  // Keeps the version, the seeds and the stream index. The substream and position added below make
  // it a ten-word row that is valid apart from the one change each copy gets.
  state.resize(8);
  state[0] = 1;  // a State of version 1
  state.insert(state.end(), {1, 0});
  std::vector<std::uint64_t> bad_version = state;
  // Version 2 needs a check word, so ten words under that version are refused.
  bad_version[0] = 2;
  std::vector<std::uint64_t> unreduced = state;
  // create would reduce this seed word to 0. A State must hold words that are already reduced, so
  // here the same value is an error.
  unreduced[1] = 4294967087u;
  std::vector<std::uint64_t> bad_substream = state;
  // Index 8 is the substream in a State row, and 2^51 is the last one allowed.
  bad_substream[8] = (1ull << 51) + 1;
  std::vector<std::uint64_t> zero_start = created();
  // Words 8 to 10 come straight after the eight a State keeps and belong to the derived start
  // state. The seeds stay valid, so the refusal has to come from looking at the start state
  // itself.
  for (int w = 8; w < 11; ++w) zero_start[w] = 0;
  // The outOfMemory rows guard against overflow in the element count: 2^40 by 2^40 wraps to 0 in
  // 64 bits, and (2^63 - 1) squared wraps to 1, so a plain product would look small. A size of
  // 2^63 is refused even beside a 0, where the count would be 0. 2^53 + 2 is itself a double but
  // lies past 2^53, where doubles no longer hold every whole number, so it is refused as a bound.
  const refused_case cases[] = {
      {{}, "nargin", "the first input must name an operation"},
      {{text("jump")}, "nargin", "the first input must name an operation"},
      {{text("create"), doubles({1, 2, 3})}, "seed", "seed must be a scalar, got 3 elements"},
      {{text("create"), doubles({1, 2}), doubles({1, 2, 3})}, "seed", "seed1 must have exactly 3 elements, got 2"},
      {{text("create"), doubles({1, 2, 3}), doubles({})}, "seed", "seed2 must have exactly 3 elements, got 0"},
      {{text("create"), d(4294967296.0)}, "seed", "seed must be a whole number from 0 to 4294967295"},
      {{text("create"), d(-1)}, "seed", "from 0 to 4294967295, got -1"},
      {{text("create"), d(1.5)}, "seed", "whole number"},
      {{text("create"), doubles({1, 2}), text("Substream"), d(1)}, "seed", "must be a scalar"},
      {{text("misplaced"), text("randi")}, "nargin", "the stream must be the first input: randi (s, ...)"},
      {{text("create"), doubles({4294967087.0, 0, 0}), doubles({1, 2, 3})}, "degenerateSeed", "zero"},
      {{text("create"), doubles({1, 2, 3}), doubles({0, 4294944443.0, 0})}, "degenerateSeed", "zero"},
      {{text("create"), doubles({1, 2, 3}), doubles({1, 2, 3}), text("StreamIndex"), d(0)}, "streamIndex",
       "1 to 2^63, got 0"},
      {{text("create"), doubles({1, 2, 3}), doubles({1, 2, 3}), text("StreamIndex"), u64({two_to_63 + 1})},
       "streamIndex", "1 to 2^63"},
      {{text("create"), doubles({1, 2, 3}), doubles({1, 2, 3}), text("StreamIndex"), d(1.5)}, "streamIndex",
       "whole number"},
      {{text("create"), doubles({1, 2, 3}), doubles({1, 2, 3}), text("Substream"), d(2251799813685249.0)},
       "substream", "1 to 2^51"},
      {{text("substream"), d(0)}, "substream", "1 to 2^51, got 0"},
      {{text("substream"), doubles({1, 2})}, "substream", "must be a scalar"},
      {{text("substream"), u64({1, 0}), d(2)}, "nargin", "expected a substream"},
      {{text("position"), u64({1, 0}), d(-1)}, "position", "0 to 2^64 - 1, got -1"},
      {{text("position"), u64({1, 0}), d(18446744073709551616.0)}, "position", "must lie within 2^64 - 1, got"},
      {{text("create"), doubles({1, 2, 3, 4}), doubles({1, 2, 3})}, "seed", "seed1 must have exactly 3"},
      {{text("create"), doubles({1, 2, 3}), doubles({8, 3, 4, 1, 5, 9, 6, 7, 2})}, "seed",
       "seed2 must have exactly 3 elements, got 9"},
      {{text("position"), u64({1, 0}), d(0.5)}, "position", "whole number"},
      {{text("position"), u64({0, 0}), d(5)}, "state", "substream outside 1 to 2^51"},
      {{text("position"), doubles({1, 0}), d(5)}, "state", "must be a uint64 vector of 2 elements"},
      {{text("state"), doubles({1, 2, 3})}, "state", "must be a uint64 vector of 11 elements (or 10"},
      {{text("state"), u64(std::vector<std::uint64_t>(12, 1))}, "state", "must be a uint64 vector of 11"},
      {{text("state"), u64(std::vector<std::uint64_t>(9, 1))}, "state", "must be a uint64 vector of 11"},
      {{text("state"), u64(bad_version)}, "state", "format version 2 in 10 words"},
      {{text("state"), u64(unreduced)}, "state", "seeds"},
      {{text("state"), u64(bad_substream)}, "state", "substream"},
      {call("rand", {u64(zero_start), u64({1, 0})}, {}), "state", "start state"},
      {call("rand", {u64({1, 2, 3}), u64({1, 0})}, {}), "state", "16 elements"},
      {call("rand", {u64(created()), u64({1, 0, 0})}, {}), "state", "2 elements"},
      {call("rand", {u64(created())}, {}), "nargin", "words and place"},
      {call("rand", kept, {d(2.5)}), "size", "whole numbers, got 2.5"},
      {call("rand", kept, {d(2), doubles({2, 3})}), "size", "must be a scalar when there are several"},
      {call("rand", kept, {without_data(c::logical_class, "logical")}), "size", "numeric"},
      {call("rand", kept, {d(2), text("int8")}), "class", "\"double\", \"single\" or \"like\", x, got \"int8\""},
      {call("rand", kept, {text("like"), numeric<std::int32_t>(c::int32_class, {1})}), "class", "double or single"},
      {call("randi", kept, {d(5), text("like"), without_data(c::logical_class, "logical")}), "class", "logical"},
      {call("rand", kept, {d(2), text("like"), without_data(c::double_class, "double", true)}), "class",
       "needs a real value"},
      {call("rand", kept, {u64({1ull << 40}), u64({1ull << 40})}), "outOfMemory", "more elements than memory"},
      {call("rand", kept, {u64({two_to_63 - 1}), u64({two_to_63 - 1})}), "outOfMemory", "more elements than memory"},
      {call("rand", kept, {d(0), u64({two_to_63})}), "size", "below 2^63"},
      {call("rand", kept, {d(0), d(1e19)}), "size", "below 2^63"},
      {call("randi", kept, {}), "nargin", "a range"},
      {call("randperm", kept, {}), "nargin", "randperm (s, n) or randperm (s, n, k)"},
      {call("randperm", kept, {d(3), d(2), d(1)}), "nargin", "randperm (s, n) or randperm (s, n, k)"},
      {call("randperm", kept, {d(4294967088.0)}), "range", "n must be a whole number from 0 to 4294967087"},
      {call("randperm", kept, {d(-1)}), "range", "n must be a whole number from 0 to 4294967087, got -1"},
      {call("randperm", kept, {d(2.5)}), "range", "whole number"},
      {call("randperm", kept, {doubles({2, 3})}), "range", "must be a scalar"},
      {call("randperm", kept, {d(10), d(11)}), "range", "k must be a whole number from 0 to n = 10, got 11"},
      {call("randperm", kept, {d(10), d(-1)}), "range", "k must be a whole number from 0 to n = 10"},
      {call("randperm", kept, {d(10), text("single")}), "range", "numeric"},
      {call("randperm", at_position(last - 3), {d(10), d(4)}), "position", "past its last position"},
      {call("randi", kept, {d(0)}), "range", "imin must not exceed imax, got [1 0]"},
      {call("randi", kept, {doubles({5, 4})}), "range", "imin must not exceed imax"},
      {call("randi", kept, {d(2.5)}), "range", "whole numbers"},
      {call("randi", kept, {doubles({1, 2, 3})}), "range", "imax or [imin imax]"},
      {call("randi", kept, {doubles({0, 4294967087.0})}), "range", "more than 4294967087 values"},
      {call("randi", kept, {doubles({-3e9, 3e9})}), "range", "more than 4294967087 values"},
      {call("randi", kept, {d(9007199254740994.0)}), "range", "not held exactly by class double"},
      {call("randi", kept, {d(16777217), text("single")}), "range", "not held exactly by class single"},
      {call("randi", kept, {doubles({-129, 0}), text("int8")}), "range", "-129 is not held exactly by class int8"},
      {call("randi", kept, {d(256), text("uint8")}), "range", "not held exactly by class uint8"},
      {call("randi", kept, {doubles({-1, 1}), text("uint64")}), "range", "not held exactly by class uint64"},
      {call("rand", at_position(last), {d(1)}), "position", "past its last position"},
      {call("rand", at_position(last - 10), {d(1), d(11)}), "position", "past its last position"},
      {call("randn", at_position(last - 10), {d(1), d(11)}), "position", "past its last position"},  // 11 + 1
  };
  for (const refused_case& k : cases) {
    // One output is asked for throughout. substream accepts no more than that, and with two its
    // rows would meet the nargout refusal instead of the one listed.
    const kiv_stream_decoded decoded = decode(k.arguments, 1);
    ASSERT_FALSE(decoded.accepted) << k.message_part;
    EXPECT_STREQ(decoded.refusal.mnemonic, k.mnemonic) << decoded.refusal.message;
    EXPECT_NE(decoded.refusal.message.find(k.message_part), std::string::npos) << decoded.refusal.message;
  }
  // The largest double below 2^64 is a position; 2^64 itself (above) is not.
  EXPECT_TRUE(decode({text("position"), u64({1, 0}), d(18446744073709549568.0)}, 1).accepted);
  // The last positions that a draw may reach.
  EXPECT_TRUE(decode(call("rand", at_position(last - 10), {d(1), d(10)})).accepted);
  // Nine normals fit here even if an odd count takes one position more, since last - 10 + 10 is
  // still last.
  EXPECT_TRUE(decode(call("randn", at_position(last - 10), {d(1), d(9)})).accepted);
  // The room needed depends on k and not on n: three picks out of ten go from last - 3 to last
  // exactly, while four are refused above.
  EXPECT_TRUE(decode(call("randperm", at_position(last - 3), {d(10), d(3)})).accepted);
  // randperm's bounds themselves.
  EXPECT_TRUE(decode(call("randperm", at_position(0), {d(4294967087.0), d(0)})).accepted);
  EXPECT_TRUE(decode(call("randperm", at_position(0), {d(0)})).accepted);
  EXPECT_TRUE(decode(call("randperm", at_position(0), {d(7), d(7)})).accepted);
  // substream gives back only a place, so a second output is refused although the argument itself
  // is valid.
  EXPECT_STREQ(decode({text("substream"), d(2)}, 2).refusal.mnemonic, "nargout");
}

}  // namespace
