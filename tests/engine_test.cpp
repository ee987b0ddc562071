// Seeding and skip-ahead tables against exact matrix powers and stepping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "cpu_cuda/testing.h"
#include "support.h"

namespace {

using table = std::array<unsigned int, mrg32k3a_table_words>;

struct constant_block {
  std::array<unsigned int, 3> v1, v2;
  table A1, A2;
};

constant_block read_block() {
  constant_block block;
  EXPECT_EQ(cudaMemcpyFromSymbol(block.v1.data(), mrg32k3a_v1, sizeof block.v1), cudaSuccess);
  EXPECT_EQ(cudaMemcpyFromSymbol(block.v2.data(), mrg32k3a_v2, sizeof block.v2), cudaSuccess);
  EXPECT_EQ(cudaMemcpyFromSymbol(block.A1.data(), mrg32k3a_A1, sizeof block.A1), cudaSuccess);
  EXPECT_EQ(cudaMemcpyFromSymbol(block.A2.data(), mrg32k3a_A2, sizeof block.A2), cudaSuccess);
  return block;
}

constant_block seed(std::array<unsigned int, 3> seed1, std::array<unsigned int, 3> seed2, unsigned long long offset) {
  kiv_gpu_mrg32k3a_init(seed1.data(), seed2.data(), offset);
  return read_block();
}

ref::matrix matrix_at(const table& words, int first_word) {
  ref::matrix m{};
  for (int w = 0; w < 9; ++w) m[w] = words[first_word + w];
  return m;
}

// The table as it must be: matrix 7g + d - 1 is A^(d 8^g), matrix 147 A^(2^63).
table expected_table(int component) {
  const std::uint64_t m = component == 1 ? ref::m1 : ref::m2;
  table words{};
  for (int k = 0; k < mrg32k3a_table_matrices; ++k) {
    const int g = k / 7;
    const int d = k % 7 + 1;
    const auto power = ref::power(ref::step_matrix(component), static_cast<unsigned __int128>(d) << (3 * g), m);
    for (int w = 0; w < 9; ++w) words[9 * k + w] = static_cast<unsigned int>(power[w]);
  }
  return words;
}

const std::array<unsigned int, 3> seed1_below{12345, 67890, 4294967000u};
const std::array<unsigned int, 3> seed2_below{4294944000u, 1, 271828};

std::array<unsigned int, 3> words(const ref::vector3& v) {
  return {static_cast<unsigned int>(v[0]), static_cast<unsigned int>(v[1]), static_cast<unsigned int>(v[2])};
}

TEST(SkipAheadTables, EqualExactMatrixPowers) {
  const constant_block block = seed(seed1_below, seed2_below, 0);
  EXPECT_EQ(block.A1, expected_table(1));
  EXPECT_EQ(block.A2, expected_table(2));
}

TEST(SkipAheadTables, NamedMatrices) {
  const constant_block block = seed(seed1_below, seed2_below, 0);
  const table expected_first = {0, 0, 4294156359u, 1, 0, 1403580, 0, 1, 0};
  EXPECT_TRUE(std::equal(expected_first.begin(), expected_first.begin() + 9, block.A1.begin()));
  const std::array<unsigned int, 9> step2 = {0, 0, 4293573854u, 1, 0, 0, 0, 1, 527612};
  EXPECT_TRUE(std::equal(step2.begin(), step2.end(), block.A2.begin()));
  const std::array<unsigned int, 9> square1 = {0, 4294156359u, 0, 0, 1403580, 4294156359u, 1, 0, 1403580};
  EXPECT_TRUE(std::equal(square1.begin(), square1.end(), block.A1.begin() + 9));
  for (int component : {1, 2}) {
    const table& words = component == 1 ? block.A1 : block.A2;
    const std::uint64_t m = component == 1 ? ref::m1 : ref::m2;
    const ref::matrix a = ref::step_matrix(component);
    EXPECT_EQ(matrix_at(words, 63), ref::power(a, 8, m)) << "component " << component;
    EXPECT_EQ(matrix_at(words, 126), ref::power(a, 64, m)) << "component " << component;
    EXPECT_EQ(matrix_at(words, 1323), ref::power(a, static_cast<unsigned __int128>(1) << 63, m));
    for (unsigned int word : words) ASSERT_LT(word, m);
  }
}

TEST(SkipAheadTables, IdenticalWhateverSeedsAndOffset) {
  const constant_block first = seed(seed1_below, seed2_below, 0);
  const constant_block second = seed({0, 0, 0}, {4294967295u, 7, 7}, 0x7123456789abcdefull);
  EXPECT_EQ(first.A1, second.A1);
  EXPECT_EQ(first.A2, second.A2);
}

TEST(Seeding, AdvancesLikeSteppingOneStepAtATime) {
  ref::state stepped = ref::from_seeds(seed1_below.data(), seed2_below.data());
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
  for (unsigned long long k : {0ull, 1ull, 8ull, 1000003ull, top - 1}) {
    const constant_block low = seed(seed1_below, seed2_below, k);
    const constant_block high = seed(seed1_below, seed2_below, top + k);
    EXPECT_EQ(low.v1, high.v1) << k;
    EXPECT_EQ(low.v2, high.v2) << k;
  }
}

TEST(Seeding, AdvancingTwiceEqualsAdvancingByTheSum) {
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
  EXPECT_EQ(block.v1[0], high1[1] % ref::m1);
}

TEST(Seeding, AllZeroSeedStaysZero) {
  for (unsigned long long offset : {0ull, 1ull, 9ull, (1ull << 63) - 1}) {
    const constant_block block = seed({0, 0, 0}, {0, 0, 0}, offset);
    EXPECT_EQ(block.v1, (std::array<unsigned int, 3>{0, 0, 0}));
    EXPECT_EQ(block.v2, (std::array<unsigned int, 3>{0, 0, 0}));
  }
}

// --- a failing upload ends the process after the exact report ---

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

constexpr unsigned int poison = 0xdeadbeefu;
const std::array<unsigned int, 3> old_seed{11, 22, 33};

// Runs at exit in the dying child: shows which objects the failed seeding wrote.
void report_block_at_exit() {
  constant_block block;
  cudaMemcpyFromSymbol(block.v1.data(), mrg32k3a_v1, sizeof block.v1);
  cudaMemcpyFromSymbol(block.v2.data(), mrg32k3a_v2, sizeof block.v2);
  cudaMemcpyFromSymbol(block.A1.data(), mrg32k3a_A1, sizeof block.A1);
  cudaMemcpyFromSymbol(block.A2.data(), mrg32k3a_A2, sizeof block.A2);
  auto state = [](const std::array<unsigned int, 3>& v) { return v == old_seed ? "old" : "new"; };
  auto tables = [](const table& t, int component) { return t == expected_table(component) ? "new" : "old"; };
  std::fprintf(stderr, "v1 %s, v2 %s, A1 %s, A2 %s\n", state(block.v1), state(block.v2), tables(block.A1, 1),
               tables(block.A2, 2));
}

void seed_with_failing_upload(int failing_upload) {
  table poisoned;
  poisoned.fill(poison);
  cudaMemcpyToSymbol(mrg32k3a_v1, old_seed.data(), sizeof old_seed);
  cudaMemcpyToSymbol(mrg32k3a_v2, old_seed.data(), sizeof old_seed);
  cudaMemcpyToSymbol(mrg32k3a_A1, poisoned.data(), sizeof poisoned);
  cudaMemcpyToSymbol(mrg32k3a_A2, poisoned.data(), sizeof poisoned);
  cpu_cuda::testing::fail_call(cpu_cuda::testing::runtime_call::memcpy_to_symbol, cudaErrorInvalidSymbol,
                               failing_upload);
  std::atexit(report_block_at_exit);
  std::array<unsigned int, 3> seed1{1, 2, 3}, seed2{4, 5, 6};
  kiv_gpu_mrg32k3a_init(seed1.data(), seed2.data(), 5);
  std::fprintf(stderr, "seeding returned\n");
}

TEST(SeedingDeathTest, FailingUploadReportsItsNumberAndExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct upload_case {
    int calls_before;
    int number;
    const char* written;
  };
  // Uploads run in the order v1, v2, A1, A2; those before the failing one hold their new values.
  const upload_case cases[] = {{0, 407, "v1 old, v2 old, A1 old, A2 old"},
                               {1, 408, "v1 new, v2 old, A1 old, A2 old"},
                               {2, 409, "v1 new, v2 new, A1 old, A2 old"},
                               {3, 410, "v1 new, v2 new, A1 new, A2 old"}};
  for (const auto& c : cases) {
    const std::string report = "kiv_gpu_utilSafeCall Runtime API error in file <kiv_gpu_rng_lib>, line " +
                               std::to_string(c.number) + " : " + cudaGetErrorString(cudaErrorInvalidSymbol) + ".\n";
    EXPECT_EXIT(seed_with_failing_upload(c.calls_before), ::testing::ExitedWithCode(255),
                "^" + escaped(report) + escaped(c.written) + "\n$")
        << "upload " << c.number;
  }
}

}  // namespace
