/*
 * Turns argument descriptions into exact numbers, text or seed words, and words the refusal when a
 * value can't be used. kiv_front_numeric_refusal is the gate: it must return an empty string
 * before kiv_front_element is called, because the element reader tests neither the data pointer
 * nor the index. kiv_front_seed_words keeps that order itself, then brings each element down to 32
 * bits. Nothing is stored between calls.
 */
#include "kiv_front_values.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Exactly representable as a double, while 2^63 - 1 is not, so the range test below excludes this
// bound with >=.
constexpr double two_to_63 = 9223372036854775808.0;
constexpr std::size_t seed_words = 3;

template <typename I>
kiv_front_number integer_at(const void* data, std::size_t k) {
  const I value = static_cast<const I*>(data)[k];
  kiv_front_number result;
  // Never true for an unsigned I, so uint64 values above 2^63 keep their full magnitude.
  result.negative = value < 0;
  // Negate in unsigned arithmetic: the magnitude of INT64_MIN is 2^63.
  result.magnitude = result.negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  return result;
}

template <typename F>
kiv_front_number floating_at(const void* data, std::size_t k) {
  kiv_front_number result;
  result.floating = true;
  // Widening a float is exact, so single 0.1 later prints as 0.10000000149011612.
  result.real = static_cast<double>(static_cast<const F*>(data)[k]);
  return result;
}

}  // namespace

bool kiv_front_is_numeric(kiv_front_class value_class) {
  return value_class != kiv_front_class::logical_class && value_class != kiv_front_class::char_class &&
         value_class != kiv_front_class::other_class;
}

kiv_front_number kiv_front_element(const kiv_front_value& value, std::size_t k) {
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
    default: return {};  // never reached: checked by kiv_front_numeric_refusal first
  }
}

std::string kiv_front_number_text(double value) {
  char text[32];
  // 17 significant digits identify a double uniquely; the longest results, such as
  // -1.7976931348623157e+308, fit in the 32 bytes.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string kiv_front_number_text(const kiv_front_number& value) {
  if (value.floating) return kiv_front_number_text(value.real);
  return (value.negative ? "-" : "") + std::to_string(value.magnitude);
}

std::string kiv_front_numeric_refusal(const char* name, const kiv_front_value& value) {
  if (!kiv_front_is_numeric(value.value_class)) {
    return std::string(name) + " must be numeric (double, single or an integer class), got a value of class " +
           value.class_name;
  }
  if (value.complex) return std::string(name) + " must be real, got a complex value";
  if (value.sparse) return std::string(name) + " must be a full array, got a sparse one";
  // An empty value may have a null pointer, since no element of it will be read.
  if (value.data == nullptr && value.count > 0) return std::string(name) + " has no readable data";
  return {};
}

std::string kiv_front_text(const kiv_front_value& value) {
  if (value.value_class != kiv_front_class::char_class || value.data == nullptr) return {};
  // The length comes from count, not from a terminator, so embedded zero bytes are kept.
  return std::string(static_cast<const char*>(value.data), value.count);
}

std::string kiv_front_seed_words(const char* name, const kiv_front_value& value, unsigned int* words) {
  std::string why = kiv_front_numeric_refusal(name, value);
  // Elements after the third are ignored.
  if (why.empty() && value.count < seed_words) {
    why = std::string(name) + " must have at least 3 elements, got " + std::to_string(value.count);
  }
  if (!why.empty()) return why;
  // Words are stored as the loop goes, so a refusal at a later element leaves the earlier ones
  // already overwritten.
  for (std::size_t k = 0; k < seed_words; ++k) {
    const kiv_front_number x = kiv_front_element(value, k);
    const std::string element_name = std::string(name) + "(" + std::to_string(k + 1) + ")";
    if (!x.floating) {
      // Restores the sign modulo 2^64, then keeps the low 32 bits: -1 becomes 4294967295.
      words[k] = static_cast<unsigned int>(x.negative ? 0ull - x.magnitude : x.magnitude);
      continue;
    }
    if (!std::isfinite(x.real)) return element_name + " must be finite, got " + kiv_front_number_text(x);
    const double truncated = std::trunc(x.real);
    // Converting a double outside this range to long long is undefined, so it is refused first;
    // -2^63 itself fits.
    if (truncated < -two_to_63 || truncated >= two_to_63) {
      return element_name + " must lie in [-2^63, 2^63), got " + kiv_front_number_text(x);
    }
    // Going through unsigned long long wraps negatives as the integer branch does: -1.5 truncates
    // to -1 and gives 4294967295.
    words[k] = static_cast<unsigned int>(static_cast<unsigned long long>(static_cast<long long>(truncated)));
  }
  return {};
}
