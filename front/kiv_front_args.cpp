/*
 * Turns the raw arguments of a front into a checked request, or into a refusal with a mnemonic and
 * a message. kiv_front_decode checks the argument counts first, then the sizes and their product,
 * the seeds and the offset, and stops at the first refusal. The small decoders return false after
 * writing their refusal into the caller's result, so a true return is what allows the next step.
 * No device call is made here.
 */
#include "kiv_front_args.h"

#include "kiv_mrg32k3a_host.h"

#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

const char kiv_front_size_rule_message[] = "m*n need to be a multiple of 64*256";

// Expects a size that broke the rule, so m and n are at least 1. For m = 1000 and n = 3000 the gcd
// is 8 and the step 2048, which offers n = 2048 or n = 4096.
std::string kiv_front_size_rule_refusal(int m, int n) {
  // m*n is a multiple of 16384 exactly when n is a multiple of 16384 / gcd(m, 16384).
  const long long step = kiv_front_numbers_per_launch_step / std::gcd(static_cast<long long>(m),
                                                                      kiv_front_numbers_per_launch_step);
  // Integer division rounds down, so this is 0 when n is smaller than one step; it is then not
  // offered, as it would mean an empty result.
  const long long below = n / step * step;
  const long long above = below + step;
  std::vector<std::string> sizes;
  if (below > 0) sizes.push_back("n = " + std::to_string(below));
  if (above * m <= INT_MAX) sizes.push_back("n = " + std::to_string(above));  // larger ones are too large
  std::string hint = "With m = " + std::to_string(m) + ", ";
  // Happens when m is large with few factors of two: for m = 200001 the step is 16384, and already
  // 16384 * 200001 exceeds INT_MAX.
  if (sizes.empty()) {
    hint += "no n keeps m*n both a multiple of 16384 and within 2147483647";
  } else {
    hint += sizes[0] + (sizes.size() > 1 ? " or " + sizes[1] : "") + " would do (n a multiple of " +
            std::to_string(step) + ")";
  }
  return std::string(kiv_front_size_rule_message) + ". " + hint +
         "; for any size, draw from a stream: s = Kiv_stream (seed1, seed2) gives rand (s, m, n) and randn (s, m, n)"
         " (help Kiv_stream).";
}

const char kiv_front_shared_positions_mnemonic[] = "sharedPositions";

// The text says that np is odd without testing it, so callers check kiv_front_shares_positions
// first.
std::string kiv_front_shared_positions_message(const char* function, const kiv_front_request& request) {
  return "m*n/16384 = " + std::to_string(request.np) +
         " values per thread is odd, so each thread's last value and the next thread's first share a sequence"
         " position and neighbouring values are not independent at this size; sizes with m*n a multiple of 32768"
         " avoid it, and warning (\"off\", \"" + function + ":" + kiv_front_shared_positions_mnemonic +
         "\") silences this warning";
}

namespace {

// Exactly representable as a double, unlike 2^64 - 1, which would round up to it.
constexpr double two_to_64 = 18446744073709551616.0;

// The mnemonic's pointer is kept, not its text, so it must outlive the result, as string literals
// do. `accepted` stays false.
kiv_front_decoded refuse(const char* mnemonic, std::string message) {
  kiv_front_decoded decoded;
  decoded.refusal = {mnemonic, std::move(message)};
  return decoded;
}

// A scalar argument: numeric, real, full, exactly one element.
bool scalar(const char* name, const char* mnemonic, const kiv_front_value& value, kiv_front_number& result,
            kiv_front_decoded& refusal) {
  std::string why = kiv_front_numeric_refusal(name, value);
  // The count is checked before element 0 is read, so an empty array is refused and not read.
  if (why.empty() && value.count != 1) {
    why = std::string(name) + " must be a scalar, got " + std::to_string(value.count) + " elements";
  }
  if (!why.empty()) {
    // Replaces the whole object: values already decoded into its request go back to their
    // defaults.
    refusal = refuse(mnemonic, why);
    return false;
  }
  result = kiv_front_element(value, 0);
  return true;
}

// A size: after truncation toward zero between 0 and INT_MAX (so -0.5 is 0).
bool decode_size(const char* name, const kiv_front_value& value, int& size, kiv_front_decoded& refusal) {
  kiv_front_number x;
  if (!scalar(name, "size", value, x, refusal)) return false;
  bool negative = x.negative;
  unsigned long long magnitude = x.magnitude;
  if (x.floating) {
    // NaN has to go first: it would pass both comparisons below as false and reach the integer
    // cast, which is undefined for it.
    if (!std::isfinite(x.real)) {
      refusal = refuse("size", std::string(name) + " must be finite, got " + kiv_front_number_text(x));
      return false;
    }
    const double truncated = std::trunc(x.real);
    negative = truncated < 0;
    // Casting a double outside the target's range is undefined, so such values become INT_MAX + 1,
    // the smallest magnitude that the check below refuses.
    magnitude = negative || truncated > INT_MAX ? 1ull + INT_MAX : static_cast<unsigned long long>(truncated);
  }
  // Tested before the magnitude, so that -3e9 is refused as negative and not as too large.
  if (negative) {
    refusal = refuse("size", std::string(name) + " must not be negative, got " + kiv_front_number_text(x));
    return false;
  }
  if (magnitude > INT_MAX) {
    refusal = refuse("tooLarge", std::string(name) + " must be at most 2147483647, got " + kiv_front_number_text(x));
    return false;
  }
  size = static_cast<int>(magnitude);
  return true;
}

// A component whose three words are all zero modulo its modulus stays zero.
bool degenerate(const unsigned int* words, unsigned int modulus) {
  // Words may exceed the modulus: {4294967087, 0, 0} is degenerate for the first component, but
  // not for the second, where the first word leaves 22644.
  return words[0] % modulus == 0 && words[1] % modulus == 0 && words[2] % modulus == 0;
}

// The offset: integers exactly; floating-point values truncated toward zero,
// exact up to 2^64 as far as the value holds them.
bool decode_offset(const kiv_front_value& value, unsigned long long& offset, kiv_front_decoded& refusal) {
  kiv_front_number x;
  if (!scalar("offset", "offset", value, x, refusal)) return false;
  // Integers stay out of floating point, since a double cannot hold each integer above 2^53.
  if (!x.floating) {
    if (x.negative && x.magnitude != 0) {
      refusal = refuse("offset", "offset must not be negative, got " + kiv_front_number_text(x));
      return false;
    }
    offset = x.magnitude;
    return true;
  }
  if (!std::isfinite(x.real)) {
    refusal = refuse("offset", "offset must be finite, got " + kiv_front_number_text(x));
    return false;
  }
  const double truncated = std::trunc(x.real);
  if (truncated < 0) {
    refusal = refuse("offset", "offset must not be negative, got " + kiv_front_number_text(x));
    return false;
  }
  // 2^64 itself no longer fits in 64 bits; the largest double that passes is 2^64 - 2048.
  if (truncated >= two_to_64) {
    refusal = refuse("offset", "offset must be below 2^64, got " + kiv_front_number_text(x));
    return false;
  }
  offset = static_cast<unsigned long long>(truncated);  // exact: bit 63 kept
  return true;
}

}  // namespace

kiv_front_decoded kiv_front_decode(const kiv_front_arguments& arguments) {
  // Must come before any value is read, because values at or beyond `inputs` carry no meaning.
  if (arguments.inputs != kiv_front_input_count) {
    return refuse("nargin", std::string("expected 5 inputs (m, n, seed1, seed2, offset), got ") +
                                std::to_string(arguments.inputs));
  }
  if (arguments.outputs > 1) {
    return refuse("nargout", std::string("returns one output, ") + std::to_string(arguments.outputs) + " were requested");
  }

  kiv_front_decoded decoded;
  kiv_front_request& request = decoded.request;
  // The short circuit keeps the first refusal: n is not looked at once m has failed.
  if (!decode_size("m", arguments.m, request.m, decoded) || !decode_size("n", arguments.n, request.n, decoded)) {
    return decoded;
  }
  // The generator indexes its output with 32-bit signed integers.
  const long long total = 1LL * request.m * request.n;
  // Both factors are at most INT_MAX, so the 64-bit product cannot overflow before this test.
  if (total > INT_MAX) {
    return refuse("tooLarge", std::string("m*n = ") + std::to_string(total) +
                                  " is too large; it must fit in a signed 32-bit integer (at most 2147483647)");
  }
  // A total of 0 passes, so an empty size is accepted with np = 0.
  if (total % kiv_front_numbers_per_launch_step != 0) {
    return refuse("multiple", kiv_front_size_rule_refusal(request.m, request.n));
  }
  // Fits in an int: the largest total gives 131071. For m = 128 and n = 256 it is 2.
  request.np = static_cast<int>(total / kiv_front_numbers_per_launch_step);

  // An empty text means the words were stored; seed2 is read only if seed1 passed.
  std::string why = kiv_front_seed_words("seed1", arguments.seed1, request.seed1);
  if (why.empty()) why = kiv_front_seed_words("seed2", arguments.seed2, request.seed2);
  if (!why.empty()) return refuse("seed", std::move(why));
  if (degenerate(request.seed1, mrg32k3a_m1)) {
    return refuse("degenerateSeed",
                  "seed1 must have a word that is not zero modulo 4294967087 (after taking it modulo 2^32);"
                  " otherwise the first component stays zero for ever");
  }
  if (degenerate(request.seed2, mrg32k3a_m2)) {
    return refuse("degenerateSeed",
                  "seed2 must have a word that is not zero modulo 4294944443 (after taking it modulo 2^32);"
                  " otherwise the second component stays zero for ever");
  }

  if (!decode_offset(arguments.offset, request.offset, decoded)) return decoded;
  // Reached only when each check has passed; the earlier returns leave it false.
  decoded.accepted = true;
  return decoded;
}
