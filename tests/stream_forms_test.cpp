// RandStream's forms as the stream class's decoder takes them: the
// constructor's inputs, Kiv_stream.create's family, reset (s, seed), and the
// Seed and NumStreams that a stream's words keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "stream_support.h"

namespace {

using c = kiv_front_class;
constexpr std::uint64_t two_to_63 = std::uint64_t{1} << 63;
constexpr std::uint64_t no_seed = ~std::uint64_t{0};

argument truth(bool value) { return numeric<unsigned char>(c::logical_class, {static_cast<unsigned char>(value)}); }

std::vector<std::uint64_t> state_of(const kiv_stream& stream) {
  std::vector<std::uint64_t> state(kiv_stream_state_words);
  kiv_stream_to_state(stream, reinterpret_cast<unsigned long long*>(state.data()));
  return state;
}

// The constructor with these inputs; must be accepted.
kiv_stream made(std::vector<argument> inputs) {
  inputs.insert(inputs.begin(), text("create"));
  const kiv_stream_decoded decoded = decode(inputs);
  EXPECT_TRUE(decoded.accepted) << decoded.refusal.message;
  return decoded.stream;
}

// MurmurHash3's 32-bit finalizer written out on its own, for the seeds'
// words: [h >> 16, h & 0xffff, 12345].
std::vector<std::uint64_t> one_seed_words(std::uint32_t seed) {
  std::uint32_t h = seed;
  h ^= h >> 16;
  h = static_cast<std::uint32_t>(std::uint64_t{h} * 0x85ebca6bu);
  h ^= h >> 13;
  h = static_cast<std::uint32_t>(std::uint64_t{h} * 0xc2b2ae35u);
  h ^= h >> 16;
  return {h >> 16, h & 0xffffu, 12345, h >> 16, h & 0xffffu, 12345};
}

std::vector<std::uint64_t> seeds_of(const kiv_stream& stream) {
  const std::vector<std::uint64_t> words = words_of(stream);
  return {words.begin() + 1, words.begin() + 7};
}

// The Seed word of a stream's words.
std::uint64_t seed_word(const kiv_stream& stream) { return words_of(stream)[14]; }
std::uint64_t num_streams(const kiv_stream& stream) { return words_of(stream)[15]; }

TEST(StreamForms, TheOneSeedMapIsInvertedAtItsEdgesAndThroughout) {
  std::vector<std::uint32_t> seeds = {0, 1, 2, 42, 65535, 65536, 2147483647u, 2147483648u, 4294967086u,
                                      4294967087u, 4294967294u, 4294967295u};
  std::mt19937 random(20270104);
  for (int k = 0; k < 100000; ++k) seeds.push_back(static_cast<std::uint32_t>(random()));
  for (const std::uint32_t seed : seeds) {
    kiv_stream_state_vector words;
    kiv_stream_seed_words(seed, words);
    unsigned int recovered = 0;
    ASSERT_TRUE(kiv_stream_seed_of(words, recovered)) << seed;
    ASSERT_EQ(recovered, seed);
  }
  // Seeds that are no seed's words: each condition of the map alone.
  const struct {
    const char* what;
    kiv_stream_state_vector seeds;
  } none[] = {{"the components differ", {{1, 2, 12345}, {1, 3, 12345}}},
              {"a third word not 12345", {{1, 2, 12346}, {1, 2, 12346}}},
              {"a first word of 2^16", {{65536, 2, 12345}, {65536, 2, 12345}}},
              {"a second word of 2^16", {{1, 65536, 12345}, {1, 65536, 12345}}}};
  for (const auto& k : none) {
    unsigned int recovered = 0;
    EXPECT_FALSE(kiv_stream_seed_of(k.seeds, recovered)) << k.what;
  }
  unsigned int recovered = 0;
  EXPECT_TRUE(kiv_stream_seed_of({{65535, 65535, 12345}, {65535, 65535, 12345}}, recovered));
}

// Each constructor form: its seeds, stream index, substream, Seed and
// NumStreams, from the documented rules.
TEST(StreamForms, ConstructorForms) {
  const std::vector<std::uint64_t> default_seeds = {12345, 12345, 12345, 12345, 12345, 12345};
  const struct {
    const char* what;
    std::vector<argument> inputs;
    std::vector<std::uint64_t> seeds;
    std::uint64_t index, substream, seed, count;
  } cases[] = {
      {"no inputs", {}, default_seeds, 1, 1, no_seed, 1},
      {"the type alone is Seed 0", {text("mrg32k3a")}, one_seed_words(0), 1, 1, 0, 1},
      {"the type in any case", {text("MRG32K3A")}, one_seed_words(0), 1, 1, 0, 1},
      {"CombRecursive", {text("CombRecursive")}, one_seed_words(0), 1, 1, 0, 1},
      {"combrecursive", {text("combrecursive")}, one_seed_words(0), 1, 1, 0, 1},
      {"the type and a Seed", {text("mrg32k3a"), text("Seed"), d(42)}, one_seed_words(42), 1, 1, 42, 1},
      {"the last Seed", {text("mrg32k3a"), text("Seed"), d(4294967295.0)}, one_seed_words(4294967295u), 1, 1,
       4294967295u, 1},
      {"a Seed of class uint32", {text("mrg32k3a"), text("seed"), numeric<std::uint32_t>(c::uint32_class, {7})},
       one_seed_words(7), 1, 1, 7, 1},
      {"every name in any case",
       {text("mrg32k3a"), text("SEED"), d(1), text("streamindex"), d(5), text("SubStream"), d(7),
        text("normaltransform"), text("boxmuller")},
       one_seed_words(1), 5, 7, 1, 5},
      {"a Seed without the type", {text("Seed"), d(9), text("StreamIndex"), d(2)}, one_seed_words(9), 2, 1, 9, 2},
      {"the last of a name given twice", {text("mrg32k3a"), text("Seed"), d(3), text("Seed"), d(4)},
       one_seed_words(4), 1, 1, 4, 1},
      {"options alone keep the default seeds", {text("StreamIndex"), d(3)}, default_seeds, 3, 1, no_seed, 3},
      {"NormalTransform alone", {text("NormalTransform"), text("BoxMuller")}, default_seeds, 1, 1, no_seed, 1},
      {"one seed", {d(42)}, one_seed_words(42), 1, 1, 42, 1},
      {"one seed and options", {d(42), text("Substream"), d(3)}, one_seed_words(42), 1, 3, 42, 1},
      {"two seed vectors", {doubles({1, 2, 3}), doubles({4, 5, 6})}, {1, 2, 3, 4, 5, 6}, 1, 1, no_seed, 1},
      {"two seed vectors that are a seed's words", {doubles({0, 0, 12345}), doubles({0, 0, 12345})},
       one_seed_words(0), 1, 1, no_seed, 1},
      {"two seed vectors and options",
       {doubles({1, 2, 3}), doubles({4, 5, 6}), text("StreamIndex"), u64({two_to_63}), text("NormalTransform"),
        text("BOXMULLER")},
       {1, 2, 3, 4, 5, 6}, two_to_63, 1, no_seed, two_to_63},
  };
  for (const auto& k : cases) {
    std::vector<argument> inputs = k.inputs;
    inputs.insert(inputs.begin(), text("create"));
    const kiv_stream_decoded decoded = decode(inputs);
    ASSERT_TRUE(decoded.accepted) << k.what << ": " << decoded.refusal.message;
    EXPECT_EQ(seeds_of(decoded.stream), k.seeds) << k.what;
    EXPECT_EQ(decoded.stream.index, k.index) << k.what;
    EXPECT_EQ(decoded.stream.substream, k.substream) << k.what;
    EXPECT_EQ(decoded.stream.position, 0u) << k.what;
    EXPECT_EQ(seed_word(decoded.stream), k.seed) << k.what;
    EXPECT_EQ(num_streams(decoded.stream), k.count) << k.what;
  }
  // A named seed is the stream of the same positional seed, start states and all.
  EXPECT_EQ(words_of(made({text("mrg32k3a"), text("Seed"), d(42), text("StreamIndex"), d(5)})),
            words_of(made({d(42), text("StreamIndex"), d(5)})));
  EXPECT_EQ(words_of(made({text("mrg32k3a")})), words_of(made({d(0)})));
}

TEST(StreamForms, ConstructorRefusals) {
  const struct {
    std::vector<argument> inputs;
    const char* mnemonic;
    const char* message_part;
  } cases[] = {
      {{text("twister")}, "type", "the generator type must be 'mrg32k3a' (also named 'CombRecursive')"},
      {{text("mrg32k3a_")}, "type", "got 'mrg32k3a_'"},
      {{text("twister"), text("Seed"), d(1)}, "type", "got 'twister'"},
      {{text("mrg32k3a"), text("Seed"), d(4294967296.0)}, "seed", "Seed must be a whole number from 0 to 4294967295"},
      {{text("mrg32k3a"), text("Seed"), d(-1)}, "seed", "Seed must be a whole number from 0 to 4294967295, got -1"},
      {{text("mrg32k3a"), text("Seed"), d(0.5)}, "seed", "whole number"},
      {{text("mrg32k3a"), text("Seed"), doubles({1, 2})}, "seed", "must be a scalar"},
      {{text("mrg32k3a"), text("Seed"), text("shuffle")}, "seed", "'shuffle' (a seed from the clock) is not taken"},
      {{text("mrg32k3a"), text("Seed"), text("Shuffle")}, "seed", "is not taken"},
      {{text("mrg32k3a"), text("Seed"), text("default")}, "seed", "got 'default'"},
      {{doubles({1, 2, 3}), doubles({4, 5, 6}), text("Seed"), d(1)}, "nargin", "not both"},
      {{d(5), text("Seed"), d(1)}, "nargin", "not both"},
      {{text("mrg32k3a"), text("NormalTransform"), text("Ziggurat")}, "normalTransform",
       "Box-Muller transform (NormalTransform 'BoxMuller'), not by 'Ziggurat'; its values are this package's"},
      {{text("mrg32k3a"), text("NormalTransform"), text("polar")}, "normalTransform", "not by 'polar'"},
      {{text("NormalTransform"), text("Inversion")}, "normalTransform", "not by 'Inversion'"},
      {{text("mrg32k3a"), text("NormalTransform"), text("Box-Muller")}, "normalTransform",
       "NormalTransform must be 'BoxMuller'"},
      {{text("mrg32k3a"), text("NormalTransform"), d(1)}, "normalTransform", "got a value of class"},
      {{text("mrg32k3a"), text("Seed")}, "nargin", "options come in name, value pairs"},
      {{text("StreamIndex")}, "nargin", "options come in name, value pairs"},
      {{text("mrg32k3a"), text("NumStreams"), d(2)}, "nargin", "unknown option 'NumStreams'"},
      {{text("mrg32k3a"), doubles({1, 2, 3}), doubles({4, 5, 6})}, "nargin", "unknown option"},
      {{text("mrg32k3a"), text("StreamIndex"), d(0)}, "streamIndex", "1 to 2^63, got 0"},
      {{text("mrg32k3a"), text("Substream"), d(0)}, "substream", "1 to 2^51, got 0"},
  };
  for (const auto& k : cases) {
    std::vector<argument> inputs = k.inputs;
    inputs.insert(inputs.begin(), text("create"));
    const kiv_stream_decoded decoded = decode(inputs);
    ASSERT_FALSE(decoded.accepted) << k.message_part;
    EXPECT_STREQ(decoded.refusal.mnemonic, k.mnemonic) << decoded.refusal.message;
    EXPECT_NE(decoded.refusal.message.find(k.message_part), std::string::npos) << decoded.refusal.message;
  }
}

// Kiv_stream.create with `outputs` outputs and these inputs after the type.
kiv_stream_decoded family(double outputs, std::vector<argument> inputs) {
  inputs.insert(inputs.begin(), {text("streams"), d(outputs), text("mrg32k3a")});
  return decode(inputs, 2);
}

TEST(StreamForms, CreateMakesStreamsKOfTheSeedsFamily) {
  const struct {
    const char* what;
    double outputs;
    std::vector<argument> inputs;
    std::uint32_t seed;
    std::vector<std::uint64_t> indices;  // of the streams made, in order
    std::uint64_t count;                 // NumStreams
    bool cell;
  } cases[] = {
      {"no options: one stream of Seed 0", 0, {}, 0, {1}, 1, false},
      {"one output of three", 1, {text("NumStreams"), d(3)}, 0, {1}, 3, false},
      {"two outputs of three", 2, {text("NumStreams"), d(3)}, 0, {1, 2}, 3, false},
      {"three outputs of three", 3, {text("numstreams"), d(3)}, 0, {1, 2, 3}, 3, false},
      {"StreamIndices in their order",
       2,
       {text("NumStreams"), d(9), text("StreamIndices"), doubles({9, 4, 4}), text("Seed"), d(77)},
       77,
       {9, 4},
       9,
       false},
      {"StreamIndices at 1 and n", 2, {text("NumStreams"), d(5), text("StreamIndices"), doubles({1, 5})}, 0, {1, 5}, 5,
       false},
      {"the last stream of 2^63",
       1,
       {text("NumStreams"), u64({two_to_63}), text("StreamIndices"), u64({two_to_63})},
       0,
       {two_to_63},
       two_to_63,
       false},
      {"one stream needs not all 2^63", 1, {text("NumStreams"), u64({two_to_63})}, 0, {1}, two_to_63, false},
      {"a cell of all", 1, {text("NumStreams"), d(4), text("CellOutput"), truth(true)}, 0, {1, 2, 3, 4}, 4, true},
      {"a cell without outputs asked", 0, {text("NumStreams"), d(2), text("CellOutput"), d(1)}, 0, {1, 2}, 2, true},
      {"a cell of the StreamIndices",
       1,
       {text("NumStreams"), d(6), text("StreamIndices"), doubles({6, 2, 3}), text("CellOutput"), truth(true),
        text("Seed"), d(4294967295.0)},
       4294967295u,
       {6, 2, 3},
       6,
       true},
      {"an empty cell", 1, {text("NumStreams"), d(6), text("StreamIndices"), doubles({}), text("CellOutput"), d(1)}, 0,
       {}, 6, true},
      {"CellOutput false", 1, {text("NumStreams"), d(2), text("CellOutput"), truth(false)}, 0, {1}, 2, false},
      {"CellOutput 0", 2, {text("NumStreams"), d(2), text("celloutput"), d(0)}, 0, {1, 2}, 2, false},
      // A truth of any numeric class, as a logical is.
      {"CellOutput uint8 1", 1, {text("NumStreams"), d(2), text("CellOutput"), numeric<std::uint8_t>(c::uint8_class, {1})},
       0, {1, 2}, 2, true},
      {"CellOutput int8 0", 1, {text("NumStreams"), d(2), text("CellOutput"), numeric<std::int8_t>(c::int8_class, {0})},
       0, {1}, 2, false},
      {"NormalTransform", 1, {text("NormalTransform"), text("BoxMuller")}, 0, {1}, 1, false},
  };
  for (const auto& k : cases) {
    const kiv_stream_decoded decoded = family(k.outputs, k.inputs);
    ASSERT_TRUE(decoded.accepted) << k.what << ": " << decoded.refusal.message;
    EXPECT_EQ(decoded.cell_output, k.cell) << k.what;
    ASSERT_EQ(decoded.streams.size(), k.indices.size()) << k.what;
    for (std::size_t i = 0; i < k.indices.size(); ++i) {
      // Stream k of the family is the constructor's stream k of the seed,
      // whatever n is; only its NumStreams differs.
      const kiv_stream& stream = decoded.streams[i];
      std::vector<std::uint64_t> expected =
          words_of(made({text("mrg32k3a"), text("Seed"), d(k.seed), text("StreamIndex"), u64({k.indices[i]})}));
      expected[15] = k.count;
      EXPECT_EQ(words_of(stream), expected) << k.what << ", stream " << i + 1;
      EXPECT_EQ(stream.substream, 1u);
      EXPECT_EQ(stream.position, 0u);
    }
  }
  // The same stream k whatever n is.
  const kiv_stream_decoded of_three = family(3, {text("NumStreams"), d(3)});
  const kiv_stream_decoded of_many = family(1, {text("NumStreams"), d(1000), text("StreamIndices"), d(3)});
  ASSERT_TRUE(of_three.accepted && of_many.accepted);
  EXPECT_EQ(state_of(of_three.streams[2]), state_of(of_many.streams[0]));
}

TEST(StreamForms, CreateRefusals) {
  const struct {
    double outputs;
    std::vector<argument> inputs;
    const char* mnemonic;
    const char* message_part;
  } cases[] = {
      {1, {text("NumStreams"), d(5), text("StreamIndices"), d(0)}, "streamIndex",
       "StreamIndices must be a whole number from 1 to NumStreams = 5, got 0"},
      {1, {text("NumStreams"), d(5), text("StreamIndices"), d(6)}, "streamIndex", "1 to NumStreams = 5, got 6"},
      {1, {text("StreamIndices"), d(2)}, "streamIndex", "1 to NumStreams = 1, got 2"},
      {1, {text("NumStreams"), d(5), text("StreamIndices"), doubles({1, 2, 6})}, "streamIndex", "got 6"},
      {1, {text("NumStreams"), d(5), text("StreamIndices"), d(2.5)}, "streamIndex", "whole number"},
      {1, {text("NumStreams"), d(5), text("StreamIndices"), text("all")}, "streamIndex", "numeric"},
      {1, {text("NumStreams"), d(0)}, "streamIndex", "NumStreams must be a whole number from 1 to 2^63, got 0"},
      {1, {text("NumStreams"), u64({two_to_63 + 1})}, "streamIndex", "1 to 2^63"},
      {1, {text("Seed"), d(4294967296.0)}, "seed", "Seed must be a whole number from 0 to 4294967295"},
      {1, {text("Seed"), text("shuffle")}, "seed", "is not taken"},
      {2, {text("NumStreams"), d(3), text("CellOutput"), truth(true)}, "nargout",
       "with 'CellOutput', true, create returns one cell of the streams; 2 outputs were requested"},
      {4, {text("NumStreams"), d(3)}, "nargout", "create makes 3 streams here, 4 outputs were requested"},
      {2, {}, "nargout", "create makes 1 stream here, 2 outputs were requested"},
      {1, {text("NumStreams"), d(3), text("StreamIndices"), doubles({})}, "nargout",
       "create makes 0 streams here, 1 output was requested"},
      {0, {text("NumStreams"), d(3), text("StreamIndices"), doubles({})}, "nargout", "1 output was requested"},
      {3, {text("NumStreams"), d(3), text("StreamIndices"), doubles({1, 2})}, "nargout", "makes 2 streams"},
      {1, {text("CellOutput"), d(2)}, "nargin", "CellOutput must be true or false (a logical, or 0 or 1), got 2"},
      {1, {text("CellOutput"), text("yes")}, "nargin", "CellOutput must be true or false"},
      {1, {text("CellOutput"), d(0.5)}, "nargin", "CellOutput must be true or false (a logical, or 0 or 1), got 0.5"},
      {1, {text("CellOutput"), numeric<std::int8_t>(c::int8_class, {-1})}, "nargin",
       "CellOutput must be true or false (a logical, or 0 or 1), got -1"},
      {1, {text("CellOutput"), numeric<unsigned char>(c::logical_class, {1, 1})}, "nargin",
       "CellOutput must be true or false (a logical, or 0 or 1), got a value of class "},
      {1, {text("CellOutput"), doubles({1, 1})}, "nargin", "CellOutput must be true or false"},
      {1, {text("NormalTransform"), text("Ziggurat")}, "normalTransform", "not by 'Ziggurat'"},
      {1, {text("NumStreams")}, "nargin", "options come in name, value pairs"},
      {1, {text("StreamIndex"), d(2)}, "nargin", "unknown option 'StreamIndex'"},
      {1, {text("Substream"), d(2)}, "nargin", "unknown option 'Substream'"},
      {1, {text("NumStreams"), u64({two_to_63}), text("CellOutput"), truth(true)}, "outOfMemory",
       "more streams than memory can hold"},
  };
  for (const auto& k : cases) {
    const kiv_stream_decoded decoded = family(k.outputs, k.inputs);
    ASSERT_FALSE(decoded.accepted) << k.message_part;
    EXPECT_STREQ(decoded.refusal.mnemonic, k.mnemonic) << decoded.refusal.message;
    EXPECT_NE(decoded.refusal.message.find(k.message_part), std::string::npos) << decoded.refusal.message;
  }
  // The type comes first, as RandStream.create's does.
  EXPECT_STREQ(decode({text("streams"), d(1)}, 2).refusal.mnemonic, "nargin");
  EXPECT_STREQ(decode({text("streams"), d(1), text("twister")}, 2).refusal.mnemonic, "type");
  EXPECT_STREQ(decode({text("streams"), d(1), text("NumStreams"), d(2)}, 2).refusal.mnemonic, "type");
  EXPECT_TRUE(decode({text("streams"), d(1), text("COMBRECURSIVE")}, 2).accepted);
}

// reset (s, seed): the stream seeded anew in the same stream index and
// NumStreams, at position 0 of substream 1.
TEST(StreamForms, ReseedKeepsTheIndexAndNumStreams) {
  const kiv_stream_decoded third = family(3, {text("NumStreams"), d(3), text("Seed"), d(5)});
  ASSERT_TRUE(third.accepted);
  kiv_stream kept = third.streams[2];
  kept.substream = 4;
  kept.position = 99;
  std::vector<std::uint64_t> words = words_of(kept);
  const kiv_stream_decoded reseeded = decode({text("reseed"), u64(words), u64({4, 99}), d(8)});
  ASSERT_TRUE(reseeded.accepted) << reseeded.refusal.message;
  std::vector<std::uint64_t> expected = words_of(made({text("mrg32k3a"), text("Seed"), d(8), text("StreamIndex"), d(3)}));
  expected[15] = 3;
  EXPECT_EQ(words_of(reseeded.stream), expected);
  EXPECT_EQ(reseeded.stream.substream, 1u);
  EXPECT_EQ(reseeded.stream.position, 0u);
  // The seed's bound on both sides: 2^32 - 1 the last taken.
  const kiv_stream_decoded last = decode({text("reseed"), u64(words), u64({4, 99}), d(4294967295.0)});
  ASSERT_TRUE(last.accepted) << last.refusal.message;
  EXPECT_EQ(seed_word(last.stream), 4294967295u);
  EXPECT_EQ(seeds_of(last.stream), one_seed_words(4294967295u));
  const kiv_stream_decoded refused = decode({text("reseed"), u64(words), u64({4, 99}), d(4294967296.0)});
  EXPECT_STREQ(refused.refusal.mnemonic, "seed");
}

// A State restores the words, stream, substream and position; Seed and
// NumStreams follow from them.
TEST(StreamForms, AStateGivesTheSeedOfItsWordsAndNumStreamsOfItsIndex) {
  for (const double seed : {0.0, 1.0, 4294967295.0}) {
    const kiv_stream made_from_seed = made({text("mrg32k3a"), text("Seed"), d(seed), text("StreamIndex"), d(4)});
    const kiv_stream_decoded restored = decode({text("state"), u64(state_of(made_from_seed))});
    ASSERT_TRUE(restored.accepted) << restored.refusal.message;
    EXPECT_EQ(seed_word(restored.stream), static_cast<std::uint64_t>(seed));
    EXPECT_EQ(words_of(restored.stream), words_of(made_from_seed));
  }
  // Seed vectors that are no seed's words: none; that are: that seed's.
  const kiv_stream_decoded vectors = decode({text("state"), u64(state_of(made({doubles({1, 2, 3}), doubles({4, 5, 6})})))});
  ASSERT_TRUE(vectors.accepted);
  EXPECT_EQ(seed_word(vectors.stream), no_seed);
  const kiv_stream_decoded defaults = decode({text("state"), u64(state_of(made({})))});
  ASSERT_TRUE(defaults.accepted);
  kiv_stream_state_vector default_seeds = {{12345, 12345, 12345}, {12345, 12345, 12345}};
  unsigned int default_seed = 0;
  ASSERT_TRUE(kiv_stream_seed_of(default_seeds, default_seed));
  EXPECT_EQ(seed_word(defaults.stream), default_seed);
  EXPECT_EQ(one_seed_words(default_seed), (std::vector<std::uint64_t>{12345, 12345, 12345, 12345, 12345, 12345}));
  // A stream of a family of 9: its State gives NumStreams = its index.
  const kiv_stream_decoded second = family(1, {text("NumStreams"), d(9), text("StreamIndices"), d(2)});
  ASSERT_TRUE(second.accepted);
  const kiv_stream_decoded of_state = decode({text("state"), u64(state_of(second.streams[0]))});
  ASSERT_TRUE(of_state.accepted);
  EXPECT_EQ(num_streams(second.streams[0]), 9u);
  EXPECT_EQ(num_streams(of_state.stream), 2u);
}

// The object's words carry Seed and NumStreams; words that contradict the
// seeds or the index are refused, as any damaged words are.
TEST(StreamForms, KeptWordsWithAWrongSeedOrNumStreamsAreRefused) {
  const kiv_stream stream = made({text("mrg32k3a"), text("Seed"), d(10), text("StreamIndex"), d(3)});
  const std::vector<std::uint64_t> words = words_of(stream);
  const auto draw = [](std::vector<std::uint64_t> changed) {
    return decode({text("rand"), u64(changed), u64({1, 0})});
  };
  EXPECT_TRUE(draw(words).accepted);
  std::vector<std::uint64_t> other_seed = words;
  other_seed[14] = 11;
  EXPECT_STREQ(draw(other_seed).refusal.mnemonic, "state");
  std::vector<std::uint64_t> seed_of_vectors = words_of(made({doubles({1, 2, 3}), doubles({4, 5, 6})}));
  seed_of_vectors[14] = 0;
  EXPECT_STREQ(draw(seed_of_vectors).refusal.mnemonic, "state");
  std::vector<std::uint64_t> below_index = words;
  below_index[15] = 2;
  EXPECT_STREQ(draw(below_index).refusal.mnemonic, "state");
  std::vector<std::uint64_t> at_index = words;
  at_index[15] = 3;
  EXPECT_TRUE(draw(at_index).accepted);
  std::vector<std::uint64_t> last = words;
  last[15] = two_to_63;
  EXPECT_TRUE(draw(last).accepted);
  last[15] = two_to_63 + 1;
  EXPECT_STREQ(draw(last).refusal.mnemonic, "state");
}

}  // namespace
