// The entry points' argument decoding, without a MEX host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kiv_mex_args.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The arguments as a host would pass them: sizes and offset as doubles, so that fractions, NaN and
// infinities can be tried, and seeds as vectors, so that their length can be wrong.
struct call {
  double m, n;
  std::vector<double> seed1, seed2;
  double offset;
};

// Marks each argument as readable, so a refusal comes from its value or from the counts. The seed
// pointers point into the vectors of `c`, which therefore has to outlive the decoding; a temporary
// passed in the call does.
kiv_mex_decoded decode(const call& c, int inputs = 5, int outputs = 1) {
  kiv_mex_arguments arguments;
  arguments.inputs = inputs;
  arguments.outputs = outputs;
  arguments.m = {true, c.m};
  arguments.n = {true, c.n};
  arguments.offset = {true, c.offset};
  arguments.seed1 = {true, c.seed1.data(), c.seed1.size()};
  arguments.seed2 = {true, c.seed2.data(), c.seed2.size()};
  return kiv_mex_decode(arguments);
}

// A valid seed vector for the cases in which the seeds are not the subject.
const std::vector<double> s{12345, 12345, 12345};

TEST(MexDecode, AcceptedCallsAndTheirConversions) {
  struct accepted_case {
    call input;
    // np is m n / 16384, the count per thread for 256 blocks of 64 threads: 16384 x 3 gives 3, and
    // 0 x 5 gives 0.
    int m, n, np;
    std::array<unsigned int, 3> seed1;
    unsigned long long offset;
  };
  // Sizes and offsets drop their fraction towards zero before the range checks, so 128.9 becomes
  // 128 and -0.5 becomes 0 instead of being refused as negative. Seeds are truncated and then
  // reduced modulo 2^32: -1 becomes 4294967295, 4294967296 becomes 0, and -4294967297 becomes
  // 4294967295. The offsets 2^63 and 1e19 lie beyond the signed 64-bit range and must still arrive
  // exactly.
  const accepted_case cases[] = {
      {{128, 128, s, s, 0}, 128, 128, 1, {12345, 12345, 12345}, 0},
      {{16384, 3, s, s, 0}, 16384, 3, 3, {12345, 12345, 12345}, 0},
      {{64, 256, s, s, 0}, 64, 256, 1, {12345, 12345, 12345}, 0},
      {{0, 5, s, s, 0}, 0, 5, 0, {12345, 12345, 12345}, 0},
      {{128.9, 128, s, s, 0}, 128, 128, 1, {12345, 12345, 12345}, 0},
      {{-0.5, 5, s, s, 0}, 0, 5, 0, {12345, 12345, 12345}, 0},
      {{128, 128, {4294967296.0, -1, 4294967295.7}, s, 0}, 128, 128, 1, {0, 4294967295u, 4294967295u}, 0},
      {{128, 128, {12345.9, -4294967297.0, -0.9}, s, 0}, 128, 128, 1, {12345, 4294967295u, 0}, 0},
      {{128, 128, s, s, 1e19}, 128, 128, 1, {12345, 12345, 12345}, 10000000000000000000ull},
      {{128, 128, s, s, 9223372036854775808.0}, 128, 128, 1, {12345, 12345, 12345}, 1ull << 63},
      {{128, 128, s, s, 7.99}, 128, 128, 1, {12345, 12345, 12345}, 7},
      {{128, 128, s, s, -0.5}, 128, 128, 1, {12345, 12345, 12345}, 0},
      {{16384, 131071, s, s, 0}, 16384, 131071, 131071, {12345, 12345, 12345}, 0},  // 2^31 - 16384, the largest
      {{128, 128, {0, 0, 0}, {0, 0, 1}, 0}, 128, 128, 1, {0, 0, 0}, 0},  // one all-zero vector is fine
  };
  for (const auto& c : cases) {
    const kiv_mex_decoded decoded = decode(c.input);
    // Stops the test on a refusal, since comparing the request's fields makes sense just for an
    // accepted call.
    ASSERT_TRUE(decoded.accepted) << c.input.m << " x " << c.input.n << ": " << decoded.refusal.message;
    EXPECT_EQ(decoded.request.m, c.m);
    EXPECT_EQ(decoded.request.n, c.n);
    EXPECT_EQ(decoded.request.np, c.np);
    EXPECT_EQ(std::vector<unsigned int>(decoded.request.seed1, decoded.request.seed1 + 3),
              std::vector<unsigned int>(c.seed1.begin(), c.seed1.end()));
    EXPECT_EQ(decoded.request.offset, c.offset);
  }
}

TEST(MexDecode, RefusedCalls) {
  struct refused_case {
    call input;
    const char* mnemonic;
    const char* message_part;
  };
  // Several rows would pass a weaker check. -1 x 16384 is a multiple of 16384, so the sign needs a
  // test of its own; 65536 x 65536 is 2^32, which wraps to 0 in 32 bits; and 3e9 x 0 has an
  // acceptable product but a size that does not fit. The zeroSeeds row becomes all zero only after
  // conversion, so that check has to look at the converted seeds. Element numbers in the messages
  // count from 1.
  const refused_case cases[] = {
      {{100, 100, s, s, 0}, "multiple", "m*n need to be a multiple of 64*256"},
      {{16383, 1, s, s, 0}, "multiple", "m*n need to be a multiple of 64*256"},
      {{nan, 128, s, s, 0}, "size", "m must be finite"},
      {{128, inf, s, s, 0}, "size", "n must be finite"},
      {{-1, 16384, s, s, 0}, "size", "m must not be negative"},
      {{65536, 65536, s, s, 0}, "tooLarge", "fit in a signed 32-bit integer"},
      {{131072, 16384, s, s, 0}, "tooLarge", "fit in a signed 32-bit integer"},  // 2^31 wraps to INT_MIN
      {{3e9, 0, s, s, 0}, "tooLarge", "m must be at most 2147483647"},
      {{128, 128, {1, 2}, s, 0}, "seed", "seed1 must be a real double array of at least 3 elements"},
      {{128, 128, s, {}, 0}, "seed", "seed2 must be a real double array"},
      {{128, 128, s, {1, nan, 3}, 0}, "seed", "seed2(2) must be finite"},
      {{128, 128, {1, 2, -inf}, s, 0}, "seed", "seed1(3) must be finite"},
      {{128, 128, {1, 2, 1e30}, s, 0}, "seed", "seed1(3) must lie in [-2^63, 2^63)"},
      {{128, 128, {0, 0, 0}, {0, 4294967296.0, -0.5}, 0}, "zeroSeeds", "both all zero"},
      {{128, 128, s, s, nan}, "offset", "offset must be finite"},
      {{128, 128, s, s, -inf}, "offset", "offset must be finite"},
      {{128, 128, s, s, -1}, "offset", "offset must not be negative"},
      {{128, 128, s, s, 18446744073709551616.0}, "offset", "offset must be below 2^64"},
  };
  for (const auto& c : cases) {
    const kiv_mex_decoded decoded = decode(c.input);
    ASSERT_FALSE(decoded.accepted) << c.message_part;
    EXPECT_STREQ(decoded.refusal.mnemonic, c.mnemonic) << decoded.refusal.message;
    // A part of the message is enough here, so the wording around it may change without touching
    // the table.
    EXPECT_NE(decoded.refusal.message.find(c.message_part), std::string::npos) << decoded.refusal.message;
  }
  // This message is compared in full, so text added before or after it fails.
  EXPECT_EQ(decode({100, 100, s, s, 0}).refusal.message, "m*n need to be a multiple of 64*256");
}

TEST(MexDecode, ArgumentCountsAndUnreadableArguments) {
  const call good{128, 128, s, s, 0};
  EXPECT_STREQ(decode(good, 4).refusal.mnemonic, "nargin");
  EXPECT_STREQ(decode(good, 0).refusal.mnemonic, "nargin");
  EXPECT_STREQ(decode(good, 5, 2).refusal.mnemonic, "nargout");
  EXPECT_TRUE(decode(good, 5, 0).accepted) << "ans takes the result";

  // Built by hand because decode() marks every argument as readable. One argument at a time is
  // made unreadable and then restored, so that each refusal can be traced to a single cause.
  kiv_mex_arguments arguments;
  arguments.inputs = 5;
  arguments.outputs = 1;
  arguments.m = {false, 0};  // a string, a cell, an empty or complex array
  arguments.n = {true, 128};
  arguments.offset = {true, 0};
  arguments.seed1 = arguments.seed2 = {true, s.data(), 3};
  EXPECT_STREQ(kiv_mex_decode(arguments).refusal.mnemonic, "size");
  arguments.m = {true, 128};
  arguments.seed2 = {false, nullptr, 0};  // not a real double array
  EXPECT_STREQ(kiv_mex_decode(arguments).refusal.mnemonic, "seed");
  // Restores seed2 first; otherwise the seed refusal could hide the one for the offset.
  arguments.seed2 = arguments.seed1;
  arguments.offset = {false, 0};
  EXPECT_STREQ(kiv_mex_decode(arguments).refusal.mnemonic, "offset");
}

}  // namespace
