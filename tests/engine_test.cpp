// Seeding and skip-ahead tables against exact matrix powers and stepping.
#include <gtest/gtest.h>

#include "support.h"

namespace {

constant_block seed(std::array<unsigned int, 3> seed1, std::array<unsigned int, 3> seed2, unsigned long long offset) {
  kiv_gpu_mrg32k3a_init(seed1.data(), seed2.data(), offset);
  return read_constant_block();
}

// Copies the nine words from first_word on, so matrix number i of a table starts at word 9 * i.
ref::matrix matrix_at(const ref::table& words, int first_word) {
  ref::matrix m{};
  for (int w = 0; w < 9; ++w) m[w] = words[first_word + w];
  return m;
}

// Each word lies below its component's modulus (4294967087 and 4294944443), so reduction leaves
// these seeds unchanged and results can be compared word for word.
const std::array<unsigned int, 3> seed1_below{12345, 67890, 4294967000u};
const std::array<unsigned int, 3> seed2_below{4294944000u, 1, 271828};

std::array<unsigned int, 3> words(const ref::vector3& v) {
  return {static_cast<unsigned int>(v[0]), static_cast<unsigned int>(v[1]), static_cast<unsigned int>(v[2])};
}

TEST(SkipAheadTables, EqualExactMatrixPowers) {
  const constant_block block = seed(seed1_below, seed2_below, 0);
  EXPECT_EQ(block.A1, ref::skip_ahead_table(1));
  EXPECT_EQ(block.A2, ref::skip_ahead_table(2));
}

TEST(SkipAheadTables, NamedMatrices) {
  const constant_block block = seed(seed1_below, seed2_below, 0);
  // The words run down the columns, and negative coefficients are stored modulo m: 4294967087 -
  // 810728 = 4294156359 here, and 4294944443 - 1370589 = 4293573854 in step2.
  const std::array<unsigned int, 9> expected_first = {0, 0, 4294156359u, 1, 0, 1403580, 0, 1, 0};
  EXPECT_TRUE(std::equal(expected_first.begin(), expected_first.end(), block.A1.begin()));
  const std::array<unsigned int, 9> step2 = {0, 0, 4293573854u, 1, 0, 0, 0, 1, 527612};
  EXPECT_TRUE(std::equal(step2.begin(), step2.end(), block.A2.begin()));
  const std::array<unsigned int, 9> square1 = {0, 4294156359u, 0, 0, 1403580, 4294156359u, 1, 0, 1403580};
  EXPECT_TRUE(std::equal(square1.begin(), square1.end(), block.A1.begin() + 9));
  for (int component : {1, 2}) {
    const ref::table& words = component == 1 ? block.A1 : block.A2;
    const std::uint64_t m = component == 1 ? ref::m1 : ref::m2;
    const ref::matrix a = ref::step_matrix(component);
    // Words 63, 126 and 1323 are the starts of matrices 7, 14 and 147 = 7 * 21, which hold the
    // powers 8, 64 and 8^21 = 2^63. The table thus spends seven matrices on each octal digit of
    // the offset.
    EXPECT_EQ(matrix_at(words, 63), ref::power(a, 8, m)) << "component " << component;
    EXPECT_EQ(matrix_at(words, 126), ref::power(a, 64, m)) << "component " << component;
    EXPECT_EQ(matrix_at(words, 1323), ref::power(a, static_cast<unsigned __int128>(1) << 63, m));
    for (unsigned int word : words) ASSERT_LT(word, m);
  }
}

TEST(SkipAheadTables, IdenticalWhateverSeedsAndOffset) {
  const constant_block first = seed(seed1_below, seed2_below, 0);
  // An all-zero seed, a word above the modulus and a large offset: none of them may leak into the
  // tables.
  const constant_block second = seed({0, 0, 0}, {4294967295u, 7, 7}, 0x7123456789abcdefull);
  EXPECT_EQ(first.A1, second.A1);
  EXPECT_EQ(first.A2, second.A2);
}

TEST(Seeding, AdvancesLikeSteppingOneStepAtATime) {
  ref::state stepped = ref::from_seeds(seed1_below.data(), seed2_below.data());
  // Up to 600, which is 1130 in octal, the offsets carry into the second, third and fourth octal
  // digit. Each round seeds afresh, while `stepped` moves on by one only after the comparison.
  for (unsigned long long offset = 0; offset <= 600; ++offset) {
    const constant_block block = seed(seed1_below, seed2_below, offset);
    ASSERT_EQ(block.v1, words(stepped.v1)) << "offset " << offset;
    ASSERT_EQ(block.v2, words(stepped.v2)) << "offset " << offset;
    ref::step(stepped);
  }
}

TEST(Seeding, OffsetOneIsTheRecurrence) {
  const constant_block block = seed(seed1_below, seed2_below, 1);
  const auto& s1 = seed1_below;
  const auto& s2 = seed2_below;
  const auto p1 = static_cast<unsigned int>(
      ((1403580 * static_cast<std::int64_t>(s1[1]) - 810728 * static_cast<std::int64_t>(s1[0])) % 4294967087 +
       4294967087) %
      4294967087);
  // In C++ the remainder takes the sign of the dividend, so the modulus is added and the sum
  // reduced again. It matters here: 527612 * 271828 is about 1.4e11 and 1370589 * 4294944000 about
  // 5.9e15, so the difference is negative. Both products fit in 64 bits.
  const auto p2 = static_cast<unsigned int>(
      ((527612 * static_cast<std::int64_t>(s2[2]) - 1370589 * static_cast<std::int64_t>(s2[0])) % 4294944443 +
       4294944443) %
      4294944443);
  EXPECT_EQ(block.v1, (std::array<unsigned int, 3>{s1[1], s1[2], p1}));
  EXPECT_EQ(block.v2, (std::array<unsigned int, 3>{s2[1], s2[2], p2}));
}

TEST(Seeding, LargeOffsetsEqualExactMatrixPowers) {
  const ref::state start = ref::from_seeds(seed1_below.data(), seed2_below.data());
  const unsigned long long top = 1ull << 63;
  // 63 and 511 are 77 and 777 in octal, top - 1 is 21 sevens, and 0x5555555555555555 alternates
  // the digits 5 and 2. All stay below 2^63, because seeding ignores bit 63.
  for (unsigned long long offset : {8ull, 9ull, 63ull, 64ull, 511ull, 123456789ull, 1ull << 62, top - 1,
                                    0x5555555555555555ull}) {
    const constant_block block = seed(seed1_below, seed2_below, offset);
    const ref::state expected = ref::advance(start, offset);
    EXPECT_EQ(block.v1, words(expected.v1)) << "offset " << offset;
    EXPECT_EQ(block.v2, words(expected.v2)) << "offset " << offset;
  }
}

TEST(Seeding, BitSixtyThreeHasNoEffect) {
  const unsigned long long top = 1ull << 63;
  // With k = top - 1 the sum top + k is 2^64 - 1, the largest offset, so nothing wraps around.
  for (unsigned long long k : {0ull, 1ull, 8ull, 1000003ull, top - 1}) {
    const constant_block low = seed(seed1_below, seed2_below, k);
    const constant_block high = seed(seed1_below, seed2_below, top + k);
    EXPECT_EQ(low.v1, high.v1) << k;
    EXPECT_EQ(low.v2, high.v2) << k;
  }
}

TEST(Seeding, AdvancingTwiceEqualsAdvancingByTheSum) {
  // 7 + 1 carries into the next octal digit. The last pair adds up to 2^63 - 1, the largest sum
  // that leaves bit 63 clear.
  const unsigned long long cases[][2] = {{1, 1}, {7, 1}, {8, 8}, {12345, 67890}, {1ull << 40, (1ull << 40) + 3},
                                         {(1ull << 62) - 5, (1ull << 62) + 4}};
  for (const auto& [a, b] : cases) {
    const constant_block first = seed(seed1_below, seed2_below, a);
    const constant_block twice = seed(first.v1, first.v2, b);
    const constant_block once = seed(seed1_below, seed2_below, a + b);
    EXPECT_EQ(twice.v1, once.v1) << a << " + " << b;
    EXPECT_EQ(twice.v2, once.v2) << a << " + " << b;
  }
}

TEST(Seeding, OffsetZeroKeepsUnreducedWords) {
  // Every word equals or exceeds its modulus, so any reduction would show. An offset of 2^63 must
  // behave as 0 and copy them as they are.
  const std::array<unsigned int, 3> high1{4294967295u, 4294967087u, 4294967200u};
  const std::array<unsigned int, 3> high2{4294944443u, 4294967295u, 4294950000u};
  for (unsigned long long offset : {0ull, 1ull << 63}) {
    const constant_block block = seed(high1, high2, offset);
    EXPECT_EQ(block.v1, high1);
    EXPECT_EQ(block.v2, high2);
  }
  // A non-zero offset reduces them.
  const constant_block block = seed(high1, high2, 1);
  EXPECT_LT(block.v1[2], ref::m1);
  // One step moves the second word to the front; as it equals m1, the expected value is 0.
  EXPECT_EQ(block.v1[0], high1[1] % ref::m1);
}

// The recurrence is linear, so zero maps to zero at any offset. The fronts' decoder refuses such
// seeds as `degenerateSeed`, while the engine takes them.
TEST(Seeding, AllZeroSeedStaysZero) {
  for (unsigned long long offset : {0ull, 1ull, 9ull, (1ull << 63) - 1}) {
    const constant_block block = seed({0, 0, 0}, {0, 0, 0}, offset);
    EXPECT_EQ(block.v1, (std::array<unsigned int, 3>{0, 0, 0}));
    EXPECT_EQ(block.v2, (std::array<unsigned int, 3>{0, 0, 0}));
  }
}

}  // namespace
