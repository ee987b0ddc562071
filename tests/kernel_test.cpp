// Known answers and output layouts of the direct and staged kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "kernels.h"

namespace {

// --- known answers ---

// The first outputs of the seeds 12345 as published (z / (m1 + 1),
// truncated to 10 decimals), from the library itself and as the data file has them.
TEST(KnownAnswers, PublishedReferenceOutputs) {
  // One array serves as both seed triples, and offset 0 starts at the sequence's first output.
  unsigned int seed[3] = {12345, 12345, 12345};
  kiv_gpu_mrg32k3a_init(seed, seed, 0);
  device_buffer<double> out(3);
  // With one block of one thread, element i is simply position i of the sequence.
  launch_direct<UNIFORM, double>(1, 1, 3, out.get());
  const auto values = out.download();
  const auto rows = ref::load_known_answers();
  ASSERT_GE(rows.size(), 3u);
  const double published[3] = {0.1270111220, 0.3185275653, 0.3091860155};
  for (int i = 0; i < 3; ++i) {
    // The double scale is within an ulp of 1 / m1, so the nearest integer is z.
    const double z = std::nearbyint(values[i] / ref::bits_as<double>(0x3DF000000D10000Bull));
    // Converting the recovered integer again must give the same double bit for bit, so a result
    // that is merely close to a valid output fails here.
    EXPECT_EQ(values[i], ref::uniform_double(static_cast<std::uint32_t>(z))) << i;
    EXPECT_GE(z / 4294967088.0, published[i]) << i;  // truncated to 10 decimals
    EXPECT_LT(z / 4294967088.0, published[i] + 1e-10) << i;
    EXPECT_EQ(rows[i].seed1, (std::array<unsigned int, 3>{12345, 12345, 12345}));
    EXPECT_EQ(rows[i].z, z) << i;
  }
}

// Checks every row of the data file in type T. Rows are grouped by seed name so that one launch of
// 256 values serves all the early positions of a seed; each later position needs its own
// initialisation and launch.
template <typename T>
void check_known_answers() {
  std::map<std::string, std::vector<ref::known_answer>> by_seed;
  for (const auto& row : ref::load_known_answers()) by_seed[row.seed_name].push_back(row);
  for (auto& [name, rows] : by_seed) {
    auto seed1 = rows.front().seed1;
    auto seed2 = rows.front().seed2;
    // The stepped rows, from one thread in sequence order.
    kiv_gpu_mrg32k3a_init(seed1.data(), seed2.data(), 0);
    device_buffer<T> out(256);
    launch_direct<UNIFORM, T>(1, 1, 256, out.get());
    const auto values = out.download();
    for (const auto& row : rows) {
      // Position 255 is the last one the shared launch holds; reading further would pass the end
      // of values.
      if (row.position < 256) {
        ASSERT_EQ(values[row.position], ref::uniform<T>(row.z)) << name << " position " << row.position;
        continue;
      }
      // Far positions: seeded at the position, the first value of thread 0.
      kiv_gpu_mrg32k3a_init(seed1.data(), seed2.data(), row.position);
      device_buffer<T> first(1);
      launch_direct<UNIFORM, T>(1, 1, 1, first.get());
      EXPECT_EQ(first.download()[0], ref::uniform<T>(row.z)) << name << " position " << row.position;
    }
  }
}

TEST(KnownAnswers, UniformDouble) { check_known_answers<double>(); }
TEST(KnownAnswers, UniformFloat) { check_known_answers<float>(); }

// Threads reach their stretches through the device skip-ahead: the first
// value of thread gid comes from position np * gid. This np makes offsets of
// eight octal digits, most of them non-zero and different per thread.
TEST(KnownAnswers, DeviceSkipAheadReachesEveryThreadsStretch) {
  unsigned int seed1[3] = {12345, 12345, 12345}, seed2[3] = {12345, 12345, 12345};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0);
  // The leading zero makes this an octal literal, 342391 in decimal. Thread 7 therefore starts at
  // 2396737, which is 011111101 in octal.
  const int np = 01234567;
  const unsigned int threads = 8;
  device_buffer<double> out(static_cast<std::size_t>(threads) * np);
  launch_direct<UNIFORM, double>(1, threads, np, out.get());
  const auto values = out.download();
  const ref::state start = ref::from_seeds(seed1, seed2);
  for (unsigned int gid = 0; gid < threads; ++gid) {
    // The 128-bit product keeps the reference offset exact. Step then advances s and returns that
    // thread's first output, which the layout stores at element gid because the first row holds
    // iteration 0 of each thread.
    ref::state s = ref::advance(start, static_cast<unsigned __int128>(np) * gid);
    const std::uint32_t z = ref::step(s);
    EXPECT_EQ(values[gid], ref::uniform_double(z)) << "thread " << gid;
  }
}

// A thread's own skip-ahead, one thread at a chosen skip: every octal digit
// position with every digit value, all of them at once, and bit 63.
TEST(KnownAnswers, DeviceSkipAheadAtEveryOctalDigit) {
  // The first word of seed1 and the second of seed2 are m1 - 1 and m2 - 1, the largest reduced
  // values, so the modular products are tried near their upper limit.
  unsigned int seed1[3] = {4294967086u, 1, 77}, seed2[3] = {5, 4294944442u, 0};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0);
  // The low 63 bits form 21 octal digits. The first skip sets all of them to 7, the second sets
  // only bit 63 above them, and the third sets both; the last two mix different digits.
  std::vector<unsigned long long> skips = {0x7fffffffffffffffull, 0x8000000000000000ull, 0xffffffffffffffffull,
                                           01234567012345670123456ull, 0765432107654321076543ull};
  // Puts digit d at octal position g and, above position 0, a 5 in the lowest digit, so that two
  // digits must combine. For g = 2 and d = 3 the skip is 3 * 64 + 5 = 197, or 0305.
  for (int g = 0; g < 21; ++g)
    for (unsigned long long d = 1; d <= 7; ++d) skips.push_back(d << (3 * g) | (g > 0 ? 5ull : 0ull));
  const ref::state start = ref::from_seeds(seed1, seed2);
  device_buffer<unsigned int> state(6, 0u);
  for (unsigned long long skip : skips) {
    unsigned int* out = state.get();
    // The launch takes the address of each argument, in the kernel's parameter order, which is why
    // the output pointer needs a variable of its own.
    void* args[] = {&skip, &out};
    ASSERT_EQ(cudaLaunchKernel(kiv_gpu_mrg32k3a_position_kernel, dim3(1), dim3(1), args, 0, 0), cudaSuccess);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const ref::state expected = ref::advance(start, skip);
    const std::vector<unsigned int> got = state.download();
    // The kernel writes six words: the first component's state in 0 to 2 and the second's in 3 to
    // 5.
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(got[i], expected.v1[i]) << "skip 0" << std::oct << skip << " word " << i;
      ASSERT_EQ(got[3 + i], expected.v2[i]) << "skip 0" << std::oct << skip << " word " << i;
    }
  }
}

// --- layouts ---

struct direct_case {
  // A launch of this shape makes blocks * threads * np values, np of them from each thread.
  unsigned int blocks, threads;
  int np;
};

// Compares a whole launch with the reference sequence, starting from a non-zero offset so that the
// seeding offset and the threads' own skips must add up.
template <typename T>
void check_direct_layout(const direct_case& c) {
  unsigned int seed1[3] = {3, 1, 4}, seed2[3] = {1, 5, 9};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 2653589793ull);
  // The leading 1ull makes the product 64-bit before the unsigned int factors can overflow.
  const std::size_t count = 1ull * c.blocks * c.threads * static_cast<std::size_t>(c.np);
  const auto z = ref::sequence(ref::advance(ref::from_seeds(seed1, seed2), 2653589793ull), count);
  device_buffer<T> out(count);
  launch_direct<UNIFORM, T>(c.blocks, c.threads, c.np, out.get());
  const auto got = out.download_with_guard();
  for (unsigned int b = 0; b < c.blocks; ++b)
    for (unsigned int t = 0; t < c.threads; ++t)
      for (int k = 0; k < c.np; ++k) {
        // Within a block, values lie by iteration and then by thread, while each thread draws np
        // consecutive positions. For {7, 33, 5} with b = 2, t = 4 and k = 3, the element is 330 +
        // 99 + 4 = 433 and the position is 5 * 70 + 3 = 353.
        const std::size_t element = (1ull * b * c.threads * c.np) + 1ull * k * c.threads + t;
        const std::size_t position = 1ull * c.np * (b * c.threads + t) + k;
        ASSERT_EQ(got[element], ref::uniform<T>(z[position])) << "block " << b << " thread " << t << " k " << k;
      }
  // Whatever follows the last value must still hold the sentinel, which shows that no thread wrote
  // past the result.
  for (std::size_t i = count; i < got.size(); ++i) ASSERT_EQ(got[i], device_buffer<T>::sentinel_value());
}

TEST(DirectLayout, ElementOfEveryThreadAndIteration) {
  const direct_case cases[] = {{1, 2, 3}, {1, 1, 100}, {5, 1, 7}, {3, 64, 1}, {256, 64, 3}, {7, 33, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blocks << " blocks of " << c.threads << ", np " << c.np);
    // A failed assertion leaves only the helper, so the float check and the remaining shapes still
    // run; the trace above tells them apart.
    check_direct_layout<double>(c);
    check_direct_layout<float>(c);
  }
}

TEST(DirectLayout, WorkedCaseOfTwoThreads) {
  unsigned int seed[3] = {12345, 12345, 12345};
  kiv_gpu_mrg32k3a_init(seed, seed, 0);
  device_buffer<double> out(6);
  launch_direct<UNIFORM, double>(1, 2, 3, out.get());
  const auto got = out.download();
  const auto z = ref::sequence(ref::from_seeds(seed, seed), 6);
  // Thread 0 owns positions 0 to 2 and thread 1 owns 3 to 5; their values alternate, giving 0, 3,
  // then 1, 4, then 2, 5.
  const int positions[] = {0, 3, 1, 4, 2, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], ref::uniform_double(z[positions[i]])) << i;
}

TEST(DirectLayout, NonPositiveNpWritesNothing) {
  unsigned int seed[3] = {1, 2, 3};
  kiv_gpu_mrg32k3a_init(seed, seed, 0);
  // Negative counts matter because np is signed: treated as unsigned, -1 would become a huge
  // iteration count. Both transforms write to the same buffer, so a stray write by either one
  // shows.
  for (int np : {0, -1, -1000}) {
    device_buffer<double> out(256);
    launch_direct<UNIFORM, double>(4, 64, np, out.get());
    launch_direct<NORMAL, double>(4, 64, np, out.get());
    for (double value : out.download_with_guard()) ASSERT_EQ(value, device_buffer<double>::sentinel_value()) << np;
  }
}

// Blocks always have 64 threads here. N limits the element index and is independent of the shape,
// so it may lie below, at or above what the launch can produce, or be negative.
struct staged_case {
  unsigned int blocks;
  int np;
  int N;
};

// In the staged layout element p holds position p, so the check walks the buffer and decides for
// each element whether it must hold a value or still the sentinel.
template <typename T>
void check_staged_layout(const staged_case& c) {
  unsigned int seed1[3] = {27, 18, 28}, seed2[3] = {18, 28, 45};
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0);
  const std::size_t room = 64ull * c.np * c.blocks;
  const auto z = ref::sequence(ref::from_seeds(seed1, seed2), room);
  // The buffer also covers an N beyond the launch's reach, with a negative N counted as 0. For {4,
  // 17, 100000} the threads reach 4352 elements, and those from there to N must stay untouched.
  device_buffer<T> out(std::max<std::size_t>(room, static_cast<std::size_t>(std::max(c.N, 0))));
  launch_staged<UNIFORM, T>(c.blocks, c.np, c.N, out.get());
  const auto got = out.download_with_guard();
  const int complete = c.np / 16 * 16;  // only whole chunks of 16 iterations are written
  for (std::size_t p = 0; p < got.size(); ++p) {
    // The remainder p % np is the iteration within a thread's stretch. With np = 20, element 35 is
    // iteration 15 and is written, while element 36 is iteration 16 and is not. The signed
    // comparison makes a negative N exclude every element.
    const bool written = p < room && static_cast<long long>(p) < c.N && static_cast<int>(p % c.np) < complete;
    if (written) {
      ASSERT_EQ(got[p], ref::uniform<T>(z[p])) << "element " << p;
    } else {
      ASSERT_EQ(got[p], device_buffer<T>::sentinel_value()) << "element " << p;
    }
  }
}

TEST(StagedLayout, ElementPHoldsPositionPBelowN) {
  // The shapes pair a full N with a shorter one, then go beyond the room, to zero and below, and
  // finally to np values that are not multiples of 16.
  const staged_case cases[] = {{1, 16, 1024}, {1, 16, 1000}, {3, 32, 6144}, {3, 32, 5000}, {2, 48, 7000},
                               {1, 16, 0},    {1, 16, -5},   {1, 20, 1280}, {4, 17, 100000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blocks << " blocks, np " << c.np << ", N " << c.N);
    check_staged_layout<double>(c);
    check_staged_layout<float>(c);
  }
}

TEST(StagedLayout, NonPositiveNpWritesNothing) {
  unsigned int seed[3] = {1, 2, 3};
  kiv_gpu_mrg32k3a_init(seed, seed, 0);
  for (int np : {0, -16}) {
    device_buffer<float> out(1024);
    launch_staged<UNIFORM, float>(2, np, 1024, out.get());
    for (float value : out.download_with_guard()) ASSERT_EQ(value, device_buffer<float>::sentinel_value()) << np;
  }
}

// --- words at or above their moduli ---

TEST(Recurrence, UnreducedStartWordsWrapAsSpecified) {
  // v1[0] = 2^32 - 1 enters the first step as w = m1 - v1[0] mod 2^32 = m1 + 1.
  const std::uint64_t v11 = 123456789;
  // Writes the state directly, after the tables are set up, because the test needs the first word
  // to reach the kernel unreduced.
  set_start_state({4294967295u, v11, 5}, {7, 8, 9});
  device_buffer<double> out(1);
  launch_direct<UNIFORM, double>(1, 1, 1, out.get());
  // The wrapped word m1 + 1 is congruent to 1, whereas exact negation of 2^32 - 1 would give m1 -
  // 208. The expected value thus pins down the 32-bit wrap. Both products fit in 64 bits.
  const std::uint64_t p1 = (1403580 * v11 + 810728 * (ref::m1 + 1)) % ref::m1;
  const std::uint64_t p2 = ((527612 * 9 + 1370589 * (ref::m2 - 7)) % ref::m2);
  // When p1 is smaller, the unsigned difference wraps and adding m1 brings it back. Equal
  // components give m1 rather than 0, so z lies in 1 to m1.
  const std::uint64_t z = p1 > p2 ? p1 - p2 : p1 - p2 + ref::m1;
  EXPECT_EQ(out.download()[0], ref::uniform_double(static_cast<std::uint32_t>(z)));
}

TEST(Recurrence, SkipAheadOfAllOnesWordsIsExact) {
  // Every table word 2^32 - 1 and every state word 2^32 - 1: the folds must still give exact residues.
  unsigned int seed[3] = {1, 1, 1};
  // Must come before the copies below, since seeding would overwrite the words they place.
  kiv_gpu_mrg32k3a_init(seed, seed, 0);
  std::vector<unsigned int> ones(mrg32k3a_table_words, 4294967295u);
  ASSERT_EQ(cudaMemcpyToSymbol(mrg32k3a_A1, ones.data(), ones.size() * 4), cudaSuccess);
  ASSERT_EQ(cudaMemcpyToSymbol(mrg32k3a_A2, ones.data(), ones.size() * 4), cudaSuccess);
  const unsigned int state[3] = {4294967295u, 4294967295u, 4294967295u};
  ASSERT_EQ(cudaMemcpyToSymbol(mrg32k3a_v1, state, sizeof state), cudaSuccess);
  ASSERT_EQ(cudaMemcpyToSymbol(mrg32k3a_v2, state, sizeof state), cudaSuccess);
  // Thread 1 with np = 1 skips by 1 (matrix 0, all ones), then steps once.
  device_buffer<double> out(2);
  // Thread 0 skips nothing, so only element 1 passes through the altered matrices.
  launch_direct<UNIFORM, double>(1, 2, 1, out.get());
  // Each row of an all-ones matrix times the state is three equal products. For m1 the word is 208
  // * 208 * 3 = 129792, as 2^32 - 1 leaves 208; reducing at each step keeps the arithmetic within
  // 64 bits.
  auto skipped = [](std::uint64_t m) {
    const std::uint64_t word = (4294967295ull % m) * (4294967295ull % m) % m * 3 % m;
    return ref::vector3{word, word, word};
  };
  ref::state s{skipped(ref::m1), skipped(ref::m2)};
  EXPECT_EQ(out.download()[1], ref::uniform_double(ref::step(s)));
}

}  // namespace
