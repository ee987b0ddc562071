#include "kiv_front_args.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

const char kiv_front_size_rule_message[] = "m*n need to be a multiple of 64*256";
const char kiv_front_shared_positions_mnemonic[] = "sharedPositions";

std::string kiv_front_shared_positions_message(const kiv_front_request& request) {
  return "m*n/16384 = " + std::to_string(request.np) +
         " values per thread is odd, so each thread's last value and the next thread's first share a sequence"
         " position and neighbouring values are not independent at this size; sizes with m*n a multiple of 32768"
         " avoid it";
}

namespace {

constexpr double two_to_63 = 9223372036854775808.0;
constexpr double two_to_64 = 18446744073709551616.0;
// A component whose three words are all zero modulo its modulus stays zero.
constexpr unsigned int modulus1 = 4294967087u;
constexpr unsigned int modulus2 = 4294944443u;
constexpr std::size_t seed_words = 3;

// One element of a numeric argument: a floating-point value as it is, an
// integer exactly (as sign and magnitude, so that all of int64 and uint64 fit).
struct number {
  bool floating = false;
  double real = 0;
  bool negative = false;
  unsigned long long magnitude = 0;
};

template <typename I>
number integer_at(const void* data, std::size_t k) {
  const I value = static_cast<const I*>(data)[k];
  number result;
  result.negative = value < 0;
  // Negate in unsigned arithmetic: the magnitude of INT64_MIN is 2^63.
  result.magnitude = result.negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  return result;
}

template <typename F>
number floating_at(const void* data, std::size_t k) {
  number result;
  result.floating = true;
  result.real = static_cast<double>(static_cast<const F*>(data)[k]);
  return result;
}

number element(const kiv_front_value& value, std::size_t k) {
  switch (value.value_class) {
    case kiv_front_class::double_class: return floating_at<double>(value.data, k);
    case kiv_front_class::single_class: return floating_at<float>(value.data, k);
    case kiv_front_class::int8_class: return integer_at<std::int8_t>(value.data, k);
    case kiv_front_class::uint8_class: return integer_at<std::uint8_t>(value.data, k);
    case kiv_front_class::int16_class: return integer_at<std::int16_t>(value.data, k);
    case kiv_front_class::uint16_class: return integer_at<std::uint16_t>(value.data, k);
    case kiv_front_class::int32_class: return integer_at<std::int32_t>(value.data, k);
    case kiv_front_class::uint32_class: return integer_at<std::uint32_t>(value.data, k);
    case kiv_front_class::int64_class: return integer_at<std::int64_t>(value.data, k);
    case kiv_front_class::uint64_class: return integer_at<std::uint64_t>(value.data, k);
    default: return {};  // never reached: checked by numeric_refusal first
  }
}

bool is_numeric(kiv_front_class value_class) {
  return value_class != kiv_front_class::logical_class && value_class != kiv_front_class::char_class &&
         value_class != kiv_front_class::other_class;
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string number_text(const number& value) {
  if (value.floating) return number_text(value.real);
  return (value.negative ? "-" : "") + std::to_string(value.magnitude);
}

kiv_front_decoded refuse(const char* mnemonic, std::string message) {
  kiv_front_decoded decoded;
  decoded.refusal = {mnemonic, std::move(message)};
  return decoded;
}

// Why a value cannot be read as real numbers at all, or an empty string.
std::string numeric_refusal(const char* name, const kiv_front_value& value) {
  if (!is_numeric(value.value_class)) {
    return std::string(name) + " must be numeric (double, single or an integer class), got a value of class " +
           value.class_name;
  }
  if (value.complex) return std::string(name) + " must be real, got a complex value";
  if (value.sparse) return std::string(name) + " must be a full array, got a sparse one";
  if (value.data == nullptr && value.count > 0) return std::string(name) + " has no readable data";
  return {};
}

// A scalar argument: numeric, real, full, exactly one element.
bool scalar(const char* name, const char* mnemonic, const kiv_front_value& value, number& result,
            kiv_front_decoded& refusal) {
  std::string why = numeric_refusal(name, value);
  if (why.empty() && value.count != 1) {
    why = std::string(name) + " must be a scalar, got " + std::to_string(value.count) + " elements";
  }
  if (!why.empty()) {
    refusal = refuse(mnemonic, why);
    return false;
  }
  result = element(value, 0);
  return true;
}

// A size: after truncation toward zero between 0 and INT_MAX (so -0.5 is 0).
bool decode_size(const char* name, const kiv_front_value& value, int& size, kiv_front_decoded& refusal) {
  number x;
  if (!scalar(name, "size", value, x, refusal)) return false;
  bool negative = x.negative;
  unsigned long long magnitude = x.magnitude;
  if (x.floating) {
    if (!std::isfinite(x.real)) {
      refusal = refuse("size", std::string(name) + " must be finite, got " + number_text(x));
      return false;
    }
    const double truncated = std::trunc(x.real);
    negative = truncated < 0;
    magnitude = negative || truncated > INT_MAX ? 1ull + INT_MAX : static_cast<unsigned long long>(truncated);
  }
  if (negative) {
    refusal = refuse("size", std::string(name) + " must not be negative, got " + number_text(x));
    return false;
  }
  if (magnitude > INT_MAX) {
    refusal = refuse("tooLarge", std::string(name) + " must be at most 2147483647, got " + number_text(x));
    return false;
  }
  size = static_cast<int>(magnitude);
  return true;
}

// Seed elements: integers taken modulo 2^32; floating-point values first
// truncated toward zero to a signed 64-bit integer.
bool decode_seed(const char* name, const kiv_front_value& value, unsigned int* words, kiv_front_decoded& refusal) {
  std::string why = numeric_refusal(name, value);
  if (why.empty() && value.count < seed_words) {
    why = std::string(name) + " must have at least 3 elements, got " + std::to_string(value.count);
  }
  if (!why.empty()) {
    refusal = refuse("seed", why);
    return false;
  }
  for (std::size_t k = 0; k < seed_words; ++k) {
    const number x = element(value, k);
    const std::string element_name = std::string(name) + "(" + std::to_string(k + 1) + ")";
    if (!x.floating) {
      words[k] = static_cast<unsigned int>(x.negative ? 0ull - x.magnitude : x.magnitude);
      continue;
    }
    if (!std::isfinite(x.real)) {
      refusal = refuse("seed", element_name + " must be finite, got " + number_text(x));
      return false;
    }
    const double truncated = std::trunc(x.real);
    if (truncated < -two_to_63 || truncated >= two_to_63) {
      refusal = refuse("seed", element_name + " must lie in [-2^63, 2^63), got " + number_text(x));
      return false;
    }
    words[k] = static_cast<unsigned int>(static_cast<unsigned long long>(static_cast<long long>(truncated)));
  }
  return true;
}

bool degenerate(const unsigned int* words, unsigned int modulus) {
  return words[0] % modulus == 0 && words[1] % modulus == 0 && words[2] % modulus == 0;
}

// The offset: integers exactly; floating-point values truncated toward zero,
// exact up to 2^64 as far as the value holds them.
bool decode_offset(const kiv_front_value& value, unsigned long long& offset, kiv_front_decoded& refusal) {
  number x;
  if (!scalar("offset", "offset", value, x, refusal)) return false;
  if (!x.floating) {
    if (x.negative && x.magnitude != 0) {
      refusal = refuse("offset", "offset must not be negative, got " + number_text(x));
      return false;
    }
    offset = x.magnitude;
    return true;
  }
  if (!std::isfinite(x.real)) {
    refusal = refuse("offset", "offset must be finite, got " + number_text(x));
    return false;
  }
  const double truncated = std::trunc(x.real);
  if (truncated < 0) {
    refusal = refuse("offset", "offset must not be negative, got " + number_text(x));
    return false;
  }
  if (truncated >= two_to_64) {
    refusal = refuse("offset", "offset must be below 2^64, got " + number_text(x));
    return false;
  }
  offset = static_cast<unsigned long long>(truncated);  // exact: bit 63 kept
  return true;
}

}  // namespace

kiv_front_decoded kiv_front_decode(const kiv_front_arguments& arguments) {
  if (arguments.inputs != kiv_front_input_count) {
    return refuse("nargin", std::string("expected 5 inputs (m, n, seed1, seed2, offset), got ") +
                                std::to_string(arguments.inputs));
  }
  if (arguments.outputs > 1) {
    return refuse("nargout", std::string("returns one output, ") + std::to_string(arguments.outputs) + " were requested");
  }

  kiv_front_decoded decoded;
  kiv_front_request& request = decoded.request;
  if (!decode_size("m", arguments.m, request.m, decoded) || !decode_size("n", arguments.n, request.n, decoded)) {
    return decoded;
  }
  // The generator indexes its output with 32-bit signed integers.
  const long long total = 1LL * request.m * request.n;
  if (total > INT_MAX) {
    return refuse("tooLarge", std::string("m*n = ") + std::to_string(total) +
                                  " is too large; it must fit in a signed 32-bit integer (at most 2147483647)");
  }
  if (total % kiv_front_numbers_per_launch_step != 0) return refuse("multiple", kiv_front_size_rule_message);
  request.np = static_cast<int>(total / kiv_front_numbers_per_launch_step);

  if (!decode_seed("seed1", arguments.seed1, request.seed1, decoded) ||
      !decode_seed("seed2", arguments.seed2, request.seed2, decoded)) {
    return decoded;
  }
  if (degenerate(request.seed1, modulus1)) {
    return refuse("degenerateSeed",
                  "seed1 must have a word that is not zero modulo 4294967087 (after taking it modulo 2^32);"
                  " otherwise the first component stays zero for ever");
  }
  if (degenerate(request.seed2, modulus2)) {
    return refuse("degenerateSeed",
                  "seed2 must have a word that is not zero modulo 4294944443 (after taking it modulo 2^32);"
                  " otherwise the second component stays zero for ever");
  }

  if (!decode_offset(arguments.offset, request.offset, decoded)) return decoded;
  decoded.accepted = true;
  return decoded;
}
