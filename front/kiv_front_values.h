// The values that a front hands over, described without a host (class,
// shape, data), and the reading of their numbers that every decoder shares:
// integers exactly, floating-point values as they are.
#pragma once

#include <cstddef>
#include <string>

// The classes a front can hand over. Only the numeric ones carry data.
enum class kiv_front_class {
  double_class,
  single_class,
  int8_class,
  uint8_class,
  int16_class,
  uint16_class,
  int32_class,
  uint32_class,
  int64_class,
  uint64_class,
  logical_class,
  char_class,
  other_class,  // cell, struct, function handle, object, ...
};

// One argument as the front sees it. `data` points at `count` elements of
// `value_class` (real part only) when the class is numeric, the value is
// full (not sparse) and real, and at one byte per element of a full
// logical; it is not read otherwise.
struct kiv_front_value {
  kiv_front_class value_class = kiv_front_class::other_class;
  const char* class_name = "";  // the host's own name of the class, for messages
  bool complex = false;
  bool sparse = false;
  std::size_t count = 0;
  const void* data = nullptr;
};

// One element of a numeric argument: a floating-point value as it is, an
// integer exactly (as sign and magnitude, so that all of int64 and uint64 fit).
struct kiv_front_number {
  bool floating = false;
  double real = 0;
  bool negative = false;
  unsigned long long magnitude = 0;
};

bool kiv_front_is_numeric(kiv_front_class value_class);
// Element k of a value whose numeric_refusal is empty.
kiv_front_number kiv_front_element(const kiv_front_value& value, std::size_t k);
std::string kiv_front_number_text(double value);
std::string kiv_front_number_text(const kiv_front_number& value);
// Why a value cannot be read as real numbers at all, or an empty string.
std::string kiv_front_numeric_refusal(const char* name, const kiv_front_value& value);
// The text of a char value, which a front describes with its characters.
std::string kiv_front_text(const kiv_front_value& value);

// Three seed words from the first three elements of `value`: integers taken
// modulo 2^32, floating-point values first truncated toward zero to a signed
// 64-bit integer. Returns why the value is refused, or an empty string.
std::string kiv_front_seed_words(const char* name, const kiv_front_value& value, unsigned int* words);
