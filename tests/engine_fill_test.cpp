// The engine's fills against the specified launches and a step-by-step
// recurrence, and the five-argument functions' plan over it.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine_plans.h"
#include "front_support.h"
#include "kiv_engine.h"
#include "kiv_front_args.h"
#include "support.h"

namespace {

constexpr unsigned long long bit_63 = 1ull << 63;
constexpr unsigned long long last_position = ~0ull;

template <typename T>
std::vector<T> fill(const kiv_engine_plan& plan, std::size_t values) {
  std::vector<T> result(values, T(-7));
  kiv_engine_status status;
  EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << status.text;
  EXPECT_STREQ(status.text, "");
  return result;
}

// The specified seeding and launch from the seeds advanced by `advance`
// steps first (exactly, by matrix powers), for offsets that seeding drops
// bit 63 of.
template <typename T>
std::vector<T> specified_launch(int distribution, unsigned __int128 advance, unsigned long long offset, int nt,
                                int np, std::size_t values) {
  const unsigned int seed1[3] = {1, 2, 3}, seed2[3] = {4, 5, 6};
  const ref::state start = ref::advance(ref::from_seeds(seed1, seed2), advance);
  unsigned int v1[3], v2[3];
  for (int w = 0; w < 3; ++w) {
    v1[w] = static_cast<unsigned int>(start.v1[w]);
    v2[w] = static_cast<unsigned int>(start.v2[w]);
  }
  kiv_gpu_mrg32k3a_init(v1, v2, offset);
  device_buffer<T> buffer(values);
  if (distribution == KIV_ENGINE_UNIFORM) kiv_gpu_mrg32k3a_uniform<T>(256, nt, np, buffer.get());
  if (distribution == KIV_ENGINE_EXPONENTIAL) kiv_gpu_mrg32k3a_exponential<T>(256, nt, np, buffer.get());
  if (distribution == KIV_ENGINE_NORMAL) kiv_gpu_mrg32k3a_normal<T>(256, nt, np, buffer.get());
  return buffer.download();
}

template <typename T>
void expect_direct_fills_equal_specified_launches(int element) {
  for (const int distribution : {KIV_ENGINE_UNIFORM, KIV_ENGINE_EXPONENTIAL, KIV_ENGINE_NORMAL}) {
    for (const unsigned long long offset : {0ull, 1000001ull, bit_63 - 1, bit_63, bit_63 + 12345, last_position}) {
      const unsigned long long low = offset & (bit_63 - 1);
      const unsigned __int128 high = offset & bit_63;
      EXPECT_EQ(fill<T>(direct_plan(distribution, element, offset, 3), 16384 * 3),
                specified_launch<T>(distribution, high, low, 64, 3, 16384 * 3))
          << "distribution " << distribution << ", offset " << offset;
    }
  }
}

TEST(EngineFill, DirectFillsEqualTheSpecifiedLaunchesAtEveryOffset) {
  expect_direct_fills_equal_specified_launches<double>(KIV_ENGINE_DOUBLE);
  expect_direct_fills_equal_specified_launches<float>(KIV_ENGINE_FLOAT);
}

// Uniform doubles in sequence order are the step-by-step recurrence's
// outputs, across 2^63 and up to the last position.
TEST(EngineFill, SequenceFillsAreTheRecurrenceFromAnyPosition) {
  const unsigned int seed1[3] = {1, 2, 3}, seed2[3] = {4, 5, 6};
  struct run {
    unsigned long long offset;
    std::size_t count;
  };
  const run runs[] = {{0, 1},          {5, 1023},          {7, 1025},
                      {bit_63 - 3000, 70001}, {bit_63, 2048},    {last_position - 4999, 5000}};
  for (const run& r : runs) {
    const std::vector<std::uint32_t> z =
        ref::sequence(ref::advance(ref::from_seeds(seed1, seed2), r.offset), r.count);
    std::vector<double> expected(r.count);
    for (std::size_t i = 0; i < r.count; ++i) expected[i] = ref::uniform_double(z[i]);
    EXPECT_EQ(fill<double>(sequence_plan(KIV_ENGINE_UNIFORM, r.offset, r.count), r.count), expected)
        << "offset " << r.offset << ", count " << r.count;
  }
}

// The combined outputs are the recurrence's own, in both layouts: in sequence
// order across a piece's edge, 2^63 and up to the last position; in the
// direct layout thread t of block b takes positions (b*64 + t)*np + k.
TEST(EngineFill, CombinedOutputsAreTheRecurrencesInBothLayouts) {
  const unsigned int seed1[3] = {1, 2, 3}, seed2[3] = {4, 5, 6};
  for (const unsigned long long offset : {0ull, bit_63 - 700000, last_position - 1100000}) {
    const std::size_t count = 1100001 - (offset == last_position - 1100000 ? 1 : 0);
    kiv_engine_plan plan = sequence_plan(KIV_ENGINE_COMBINED, offset, count);
    plan.element = KIV_ENGINE_UINT32;
    EXPECT_EQ(fill<std::uint32_t>(plan, count), ref::sequence(ref::advance(ref::from_seeds(seed1, seed2), offset), count))
        << "offset " << offset;
  }
  const int np = 3;
  const std::vector<std::uint32_t> z = ref::sequence(ref::advance(ref::from_seeds(seed1, seed2), bit_63 + 9), 16384 * np);
  std::vector<std::uint32_t> expected(z.size());
  for (int b = 0; b < 256; ++b) {
    for (int t = 0; t < 64; ++t) {
      for (int k = 0; k < np; ++k) expected[(b * np + k) * 64 + t] = z[(b * 64 + t) * np + k];
    }
  }
  kiv_engine_plan plan = direct_plan(KIV_ENGINE_COMBINED, KIV_ENGINE_UINT32, bit_63 + 9, np);
  EXPECT_EQ(fill<std::uint32_t>(plan, expected.size()), expected);
}

// A few uniform values or combined outputs are made without a launch; they
// are the first values of a launched fill from the same place, on both sides
// of the bound (64), at 2^63 and the last positions, and from seed words at
// or above the moduli, which only the first position uses unreduced.
template <typename T>
void expect_few_values_equal_a_launched_fill(int distribution, int element) {
  constexpr std::size_t launched = 1000;  // well above the bound
  for (const bool unreduced : {false, true}) {
    for (const unsigned long long offset : {0ull, 5ull, bit_63 + 1, last_position - launched}) {
      kiv_engine_plan plan = sequence_plan(distribution, offset, launched);
      plan.element = element;
      if (unreduced) {
        const unsigned int seed1[3] = {4294967290u, 1, 4294967087u}, seed2[3] = {4294944443u, 4294967295u, 3};
        std::memcpy(plan.seed1, seed1, sizeof seed1);
        std::memcpy(plan.seed2, seed2, sizeof seed2);
      }
      const std::vector<T> whole = fill<T>(plan, launched);
      for (const std::size_t count : {1, 2, 63, 64, 65}) {
        plan.count = count;
        EXPECT_EQ(fill<T>(plan, count), std::vector<T>(whole.begin(), whole.begin() + count))
            << "distribution " << distribution << ", offset " << offset << ", count " << count
            << (unreduced ? ", unreduced seeds" : "");
      }
    }
  }
}

// With the lane kernels and with the one-thread kernels, whose normal and
// exponential values differ in their last bits.
void expect_few_values_equal_a_launched_fill() {
  expect_few_values_equal_a_launched_fill<std::uint32_t>(KIV_ENGINE_COMBINED, KIV_ENGINE_UINT32);
  for (const int distribution : {KIV_ENGINE_UNIFORM, KIV_ENGINE_EXPONENTIAL, KIV_ENGINE_NORMAL}) {
    expect_few_values_equal_a_launched_fill<double>(distribution, KIV_ENGINE_DOUBLE);
    expect_few_values_equal_a_launched_fill<float>(distribution, KIV_ENGINE_FLOAT);
  }
}

TEST(EngineFill, AFewValuesEqualTheFirstOfALaunchedFill) {
  expect_few_values_equal_a_launched_fill();
  const one_thread_path one_thread;
  expect_few_values_equal_a_launched_fill();
}

// A fill across 2^63 is the two fills on either side of it, normal pairs included.
TEST(EngineFill, ASequenceSplitAnywhereGivesTheSameValues) {
  for (const int distribution : {KIV_ENGINE_UNIFORM, KIV_ENGINE_NORMAL}) {
    const std::vector<double> whole = fill<double>(sequence_plan(distribution, bit_63 - 2048, 8192), 8192);
    std::vector<double> parts = fill<double>(sequence_plan(distribution, bit_63 - 2048, 2048), 2048);
    const std::vector<double> after = fill<double>(sequence_plan(distribution, bit_63, 6144), 6144);
    parts.insert(parts.end(), after.begin(), after.end());
    EXPECT_EQ(parts, whole) << "distribution " << distribution;
  }
}

TEST(EngineFill, PlansItCannotFillAreRefusedWithoutTouchingTheResult) {
  struct bad {
    const char* what;
    kiv_engine_plan plan;
  };
  kiv_engine_plan past_the_end = sequence_plan(KIV_ENGINE_UNIFORM, last_position - 9, 11);
  kiv_engine_plan wrong_layout = sequence_plan(KIV_ENGINE_UNIFORM, 0, 4);
  wrong_layout.layout = 2;
  kiv_engine_plan wrong_distribution = sequence_plan(4, 0, 4);
  kiv_engine_plan combined_as_double = sequence_plan(KIV_ENGINE_COMBINED, 0, 4);
  kiv_engine_plan uniform_as_uint32 = sequence_plan(KIV_ENGINE_UNIFORM, 0, 4);
  uniform_as_uint32.element = KIV_ENGINE_UINT32;
  kiv_engine_plan staged_shape = direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_DOUBLE, 0, 1);
  staged_shape.nt = 1;
  kiv_engine_plan negative_count = direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_DOUBLE, 0, -1);
  kiv_engine_plan wide_blocks = direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_DOUBLE, 0, 1);
  wide_blocks.nb = 1;
  wide_blocks.nt = 1025;
  const bad cases[] = {{"past 2^64 - 1", past_the_end},
                       {"layout 2", wrong_layout},
                       {"distribution 4", wrong_distribution},
                       {"combined outputs as doubles", combined_as_double},
                       {"uniform values as uint32", uniform_as_uint32},
                       {"nt 1", staged_shape},
                       {"np -1", negative_count},
                       {"nt 1025", wide_blocks}};
  for (const bad& c : cases) {
    std::vector<double> result(16, -7);
    kiv_engine_status status;
    EXPECT_EQ(kiv_engine_fill(&c.plan, result.data(), &status), KIV_ENGINE_BAD_PLAN) << c.what;
    EXPECT_NE(status.text[0], '\0') << c.what;
    EXPECT_EQ(result, std::vector<double>(16, -7)) << c.what;
  }
  kiv_engine_status status;
  EXPECT_EQ(kiv_engine_fill(nullptr, nullptr, &status), KIV_ENGINE_BAD_PLAN);
  EXPECT_STREQ(status.text, "there is no plan");
  const kiv_engine_plan plan = sequence_plan(KIV_ENGINE_UNIFORM, 0, 4);
  std::vector<double> untouched(4, -7);
  EXPECT_EQ(kiv_engine_fill(&plan, untouched.data(), nullptr), KIV_ENGINE_BAD_PLAN);
  EXPECT_EQ(untouched, std::vector<double>(4, -7));
  // The widest block is 1024 threads.
  kiv_engine_plan widest = wide_blocks;
  widest.nt = 1024;
  EXPECT_EQ(fill<double>(widest, 1024).size(), 1024u);
  // The last position itself is reachable.
  EXPECT_EQ(fill<double>(sequence_plan(KIV_ENGINE_UNIFORM, last_position - 9, 10), 10).size(), 10u);
}

// A null result is a bad plan for any plan with values to write: a few
// values (made on the calling thread), just past them, combined outputs
// (made through a buffer of doubles), and the direct layout; with no values
// nothing is written and the fill is done.
TEST(EngineFill, ANullResultIsABadPlanWhenThereAreValuesToWrite) {
  struct null_case {
    kiv_engine_plan plan;
    unsigned long long values;
  };
  std::vector<null_case> cases;
  for (const unsigned long long count : {0ull, 1ull, 64ull, 65ull}) {
    cases.push_back({sequence_plan(KIV_ENGINE_UNIFORM, 0, count), count});
  }
  kiv_engine_plan combined = sequence_plan(KIV_ENGINE_COMBINED, 0, 2000);
  combined.element = KIV_ENGINE_UINT32;
  cases.push_back({combined, 2000});
  kiv_engine_plan few_combined = combined;
  few_combined.count = 64;
  cases.push_back({few_combined, 64});
  cases.push_back({direct_plan(KIV_ENGINE_NORMAL, KIV_ENGINE_FLOAT, 0, 1), 16384});
  cases.push_back({direct_plan(KIV_ENGINE_NORMAL, KIV_ENGINE_FLOAT, 0, 0), 0});
  for (const null_case& c : cases) {
    kiv_engine_status status;
    const int code = kiv_engine_fill(&c.plan, nullptr, &status);
    if (c.values == 0) {
      EXPECT_EQ(code, KIV_ENGINE_DONE) << status.text;
      EXPECT_STREQ(status.text, "");
    } else {
      EXPECT_EQ(code, KIV_ENGINE_BAD_PLAN) << c.values << " values, distribution " << c.plan.distribution;
      EXPECT_EQ(std::string(status.text),
                "the result is null; expected host memory for " + std::to_string(c.values) + " values");
    }
  }
}

int stop_now(void*) { return 1; }

// Counts the polls and asks to stop at the poll numbered by the context's
// second word (0: never).
int stop_at(void* context) {
  auto* polls = static_cast<int*>(context);
  return ++polls[0] == polls[1];
}

// A direct fill that may be stopped runs in launches of whole blocks and
// gives the values of one launch; a stop between them ends it.
TEST(EngineFill, AStoppableDirectFillGivesTheSameValuesInPieces) {
  const int np = (1 << 26) / 16384 + 2;  // just over one piece of values
  const std::size_t values = std::size_t{16384} * np;
  const kiv_engine_plan whole = direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_FLOAT, 12345, np);
  const std::vector<float> expected = fill<float>(whole, values);
  kiv_engine_plan in_pieces = whole;
  int polls[2] = {0, 0};
  in_pieces.stop_requested = &stop_at;
  in_pieces.stop_context = polls;
  EXPECT_EQ(fill<float>(in_pieces, values), expected);
  EXPECT_GE(polls[0], 2) << "asked before the fill and between its launches";
  // A piece's worth of values exactly is one launch: asked once, before it.
  kiv_engine_plan one_piece = direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_FLOAT, 12345, (1 << 26) / 16384);
  one_piece.stop_requested = &stop_at;
  one_piece.stop_context = polls;
  polls[0] = 0;
  fill<float>(one_piece, std::size_t{1} << 26);
  EXPECT_EQ(polls[0], 1);
  polls[0] = 0;
  polls[1] = 2;  // before the fill: go on; between the first two launches: stop
  std::vector<float> result(values);
  kiv_engine_status status;
  EXPECT_EQ(kiv_engine_fill(&in_pieces, result.data(), &status), KIV_ENGINE_INTERRUPTED);
}

TEST(EngineFill, AFillThatIsAskedToStopReportsAnInterrupt) {
  kiv_engine_plan plan = sequence_plan(KIV_ENGINE_UNIFORM, 0, 4096);
  plan.stop_requested = &stop_now;
  std::vector<double> result(4096);
  kiv_engine_status status;
  EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_INTERRUPTED);
  EXPECT_STREQ(status.text, "interrupted");
}

// Counts the polls and throws at the poll numbered by the context's second
// word, as a C++ caller's callback may.
int throw_at(void* context) {
  auto* polls = static_cast<int*>(context);
  if (++polls[0] == polls[1]) throw std::runtime_error("the caller's failure");
  return 0;
}

// A callback that throws is a stop: the exception goes no further, and what
// the fill held (its result mapped for the device) is let go, so that the
// next fill into the same memory is done.
template <typename T>
void expect_a_throw_to_be_a_stop(const char* what, const kiv_engine_plan& plan, std::size_t values, int poll) {
  const std::vector<T> expected = fill<T>(plan, values);
  std::vector<T> result(values);
  kiv_engine_plan throwing = plan;
  int polls[2] = {0, poll};
  throwing.stop_requested = &throw_at;
  throwing.stop_context = polls;
  kiv_engine_status status;
  EXPECT_EQ(kiv_engine_fill(&throwing, result.data(), &status), KIV_ENGINE_INTERRUPTED) << what;
  EXPECT_STREQ(status.text, "the stop callback threw") << what;
  EXPECT_EQ(polls[0], poll) << what << ": nothing is asked after the throw";
  EXPECT_EQ(kiv_engine_fill(&plan, result.data(), &status), KIV_ENGINE_DONE) << what << ": " << status.text;
  EXPECT_EQ(result, expected) << what;
  polls[0] = 0;
  polls[1] = 0;  // never throws now
  EXPECT_EQ(kiv_engine_fill(&throwing, result.data(), &status), KIV_ENGINE_DONE) << what << ": " << status.text;
  EXPECT_EQ(result, expected) << what;
}

// The throws come before the fill, between the launches of a piece (a
// sequence of 2000 values is a launch of a block of 1024 and one of the
// rest), and between the launches of a direct fill of just over a piece.
TEST(EngineFill, ACallbackThatThrowsIsAStopAndTheNextFillIntoTheSameMemoryIsDone) {
  expect_a_throw_to_be_a_stop<double>("before the fill", sequence_plan(KIV_ENGINE_NORMAL, 3, 2000), 2000, 1);
  expect_a_throw_to_be_a_stop<double>("between the launches of a piece", sequence_plan(KIV_ENGINE_NORMAL, 3, 2000),
                                      2000, 3);
  const int np = (1 << 26) / 16384 + 2;
  expect_a_throw_to_be_a_stop<float>("between the launches of a direct fill",
                                     direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_FLOAT, 3, np),
                                     std::size_t{16384} * np, 2);
}

// Fills from several host threads at once never mix their start states.
TEST(EngineFill, FillsFromSeveralThreadsGiveTheirOwnValues) {
  const std::vector<double> expected_a = fill<double>(direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_DOUBLE, 99, 4), 65536);
  const std::vector<double> expected_b = fill<double>(sequence_plan(KIV_ENGINE_NORMAL, bit_63 + 5, 30000), 30000);
  bool all_equal[4] = {true, true, true, true};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const bool a = t % 2 == 0;
        const kiv_engine_plan plan = a ? direct_plan(KIV_ENGINE_UNIFORM, KIV_ENGINE_DOUBLE, 99, 4)
                                       : sequence_plan(KIV_ENGINE_NORMAL, bit_63 + 5, 30000);
        std::vector<double> result(a ? 65536 : 30000);
        kiv_engine_status status;
        kiv_engine_fill(&plan, result.data(), &status);
        all_equal[t] = all_equal[t] && status.code == KIV_ENGINE_DONE && result == (a ? expected_a : expected_b);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_TRUE(all_equal[t]) << "thread " << t;
}

// The five-argument functions ignore bit 63 of the offset.
TEST(FrontGenerate, TheOffsetsBit63IsIgnored) {
  std::vector<double> low(16384 * 2), high(16384 * 2);
  ASSERT_EQ(kiv_front_generate<double>(request_for(128, 256, {1, 2, 3}, {4, 5, 6}, 77), KIV_ENGINE_NORMAL, low.data())
                .mnemonic,
            nullptr);
  ASSERT_EQ(kiv_front_generate<double>(request_for(128, 256, {1, 2, 3}, {4, 5, 6}, bit_63 + 77), KIV_ENGINE_NORMAL,
                                       high.data())
                .mnemonic,
            nullptr);
  EXPECT_EQ(high, low);
  EXPECT_EQ(low, fill<double>(direct_plan(KIV_ENGINE_NORMAL, KIV_ENGINE_DOUBLE, 77, 2), 16384 * 2));
}

}  // namespace
