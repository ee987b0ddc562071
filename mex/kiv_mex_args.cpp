/*
 * Turns described MATLAB arguments into a launch request, or into a refusal with a mnemonic and a
 * message. kiv_mex_decode checks the argument counts, then sizes, seeds and offset, and stops at
 * the first failure, so a call reports one problem. The decode helpers write accepted values
 * through their output parameters; on failure they overwrite the caller's whole decoded object,
 * which is then returned as it is. The accepted flag is set only at the very end. Doubles are
 * range-checked before each cast, because an out-of-range conversion to an integer is undefined in
 * C++.
 */
#include "kiv_mex_args.h"

#include <climits>
#include <cmath>
#include <cstdio>

const char kiv_mex_size_rule_message[] = "m*n need to be a multiple of 64*256";

namespace {

// Powers of two are exact as doubles, whereas 2^63 - 1 and 2^64 - 1 would round up to these
// values. The upper checks therefore refuse with >= against the power itself.
constexpr double two_to_63 = 9223372036854775808.0;
constexpr double two_to_64 = 18446744073709551616.0;

// 17 significant digits identify a double exactly, and the longest such text, about 24 characters,
// fits the buffer.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

kiv_mex_decoded refuse(const char* mnemonic, std::string message) {
  kiv_mex_decoded decoded;
  decoded.refusal = {mnemonic, std::move(message)};
  return decoded;
}

// A size: finite, and after truncation toward zero between 0 and INT_MAX
// (so -0.5 is taken as 0).
bool decode_size(const char* name, const kiv_mex_scalar& argument, int& size,
                 kiv_mex_decoded& refusal) {
  if (!argument.readable) {
    refusal = refuse("size", std::string(name) + " must be a real numeric scalar");
    return false;
  }
  const double value = argument.value;
  if (!std::isfinite(value)) {
    refusal = refuse("size", std::string(name) + " must be finite, got " + number_text(value));
    return false;
  }
  const double truncated = std::trunc(value);
  if (truncated < 0) {
    refusal = refuse("size", std::string(name) + " must not be negative, got " + number_text(value));
    return false;
  }
  // INT_MAX is exact as a double, so 2147483647.9 truncates to it and passes, while 2147483648 is
  // refused.
  if (truncated > INT_MAX) {
    refusal = refuse("tooLarge", std::string(name) + " must be at most 2147483647, got " + number_text(value));
    return false;
  }
  size = static_cast<int>(truncated);
  return true;
}

// Seed elements: truncated toward zero to a signed 64-bit integer, of which
// the low 32 bits are the word (the value modulo 2^32).
bool decode_seed(const char* name, const kiv_mex_seed& argument, unsigned int* words,
                 kiv_mex_decoded& refusal) {
  // Elements past the third are accepted and ignored.
  if (!argument.real_double || argument.data == nullptr || argument.count < 3) {
    refusal = refuse("seed", std::string(name) + " must be a real double array of at least 3 elements");
    return false;
  }
  for (int k = 0; k < 3; ++k) {
    const double value = argument.data[k];
    // Numbered from 1 as in MATLAB: k = 0 of seed1 is named seed1(1).
    const std::string element = std::string(name) + "(" + std::to_string(k + 1) + ")";
    if (!std::isfinite(value)) {
      refusal = refuse("seed", element + " must be finite, got " + number_text(value));
      return false;
    }
    const double truncated = std::trunc(value);
    if (truncated < -two_to_63 || truncated >= two_to_63) {
      refusal = refuse("seed", element + " must lie in [-2^63, 2^63), got " + number_text(value));
      return false;
    }
    // The signed step comes first because converting a negative double straight to unsigned is
    // undefined. The later steps wrap: -1 becomes 4294967295, and 4294967301 (2^32 + 5) becomes 5.
    words[k] = static_cast<unsigned int>(static_cast<unsigned long long>(static_cast<long long>(truncated)));
  }
  return true;
}

// Tests the reduced words, so a seed element of 4294967296 counts as zero.
bool all_zero(const unsigned int* words) { return words[0] == 0 && words[1] == 0 && words[2] == 0; }

}  // namespace

kiv_mex_decoded kiv_mex_decode(const kiv_mex_arguments& arguments) {
  if (arguments.inputs < 5) {
    return refuse("nargin", std::string("expected 5 inputs (m, n, seed1, seed2, offset), got ") +
                                std::to_string(arguments.inputs));
  }
  if (arguments.outputs > 1) {
    return refuse("nargout", std::string("returns one output, ") + std::to_string(arguments.outputs) + " were requested");
  }

  kiv_mex_decoded decoded;
  kiv_mex_request& request = decoded.request;
  // The || stops at the first refusal, which a second decode_size call could otherwise overwrite.
  if (!decode_size("m", arguments.m, request.m, decoded) ||
      !decode_size("n", arguments.n, request.n, decoded)) {
    return decoded;
  }
  // The generator indexes its output with 32-bit signed integers.
  const long long total = 1LL * request.m * request.n;
  // The 1LL factor makes the product 64-bit; two sizes of at most 2^31 - 1 stay below 2^62, so it
  // cannot overflow before this check.
  if (total > INT_MAX) {
    return refuse("tooLarge", std::string("m*n = ") + std::to_string(total) +
                                  " is too large; it must fit in a signed 32-bit integer (at most 2147483647)");
  }
  // 128 by 256 gives 32768 numbers and np = 2; 100000 numbers leave a remainder of 1696 and are
  // refused. An empty matrix passes with np = 0.
  if (total % kiv_mex_numbers_per_launch_step != 0) return refuse("multiple", kiv_mex_size_rule_message);
  request.np = static_cast<int>(total / kiv_mex_numbers_per_launch_step);

  if (!decode_seed("seed1", arguments.seed1, request.seed1, decoded) ||
      !decode_seed("seed2", arguments.seed2, request.seed2, decoded)) {
    return decoded;
  }
  // One all-zero seed is accepted as long as the other has a non-zero word.
  if (all_zero(request.seed1) && all_zero(request.seed2)) {
    return refuse("zeroSeeds",
                  "seed1 and seed2 are both all zero (modulo 2^32), which makes every value the same;"
                  " give at least one non-zero seed word");
  }

  if (!arguments.offset.readable) return refuse("offset", "offset must be a real numeric scalar");
  const double offset = arguments.offset.value;
  if (!std::isfinite(offset)) return refuse("offset", std::string("offset must be finite, got ") + number_text(offset));
  const double truncated = std::trunc(offset);
  if (truncated < 0) return refuse("offset", std::string("offset must not be negative, got ") + number_text(offset));
  if (truncated >= two_to_64) {
    return refuse("offset", std::string("offset must be below 2^64, got ") + number_text(offset));
  }
  request.offset = static_cast<unsigned long long>(truncated);  // exact: bit 63 kept

  decoded.accepted = true;
  return decoded;
}
