// Fuzzed arguments as a front describes them: every class, with flags and
// exactly `count` elements kept in a buffer of their own, so that a read
// past the end is caught. Shared by the fuzz targets of the decoders.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "kiv_front_values.h"


struct input_bytes {
  const std::uint8_t* data;
  std::size_t size;

  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  template <typename E>
  E raw() {
    E value{};
    if (size >= sizeof value) {
      std::memcpy(&value, data, sizeof value);
      data += sizeof value;
      size -= sizeof value;
    }
    return value;
  }
  double number() {
    // Small integers, halves and special values are more interesting than random bit patterns.
    const std::uint8_t kind = byte();
    if (kind % 4 == 0) return raw<double>();
    const double scale[] = {1, 128, 16384, 0.5, 4294967296.0, 9.2233720368547758e18, 1.8446744073709552e19, 1e300};
    return (static_cast<int>(byte()) - 128) * scale[kind % 8];
  }
};

inline void check(bool condition) {
  if (!condition) std::abort();
}

constexpr int class_count = static_cast<int>(kiv_front_class::other_class) + 1;

// One argument: a class, flags and exactly `count` elements of that class,
// kept in a buffer of its own so that a read past the end is caught.
struct fuzzed_value {
  kiv_front_value value;
  std::vector<double> numbers;  // what the elements hold, as doubles
  std::unique_ptr<unsigned char[]> storage;
  std::string text;             // of a char value
};

template <typename E>
inline void fill(fuzzed_value& v, input_bytes& in, std::size_t count) {
  v.storage.reset(new unsigned char[count * sizeof(E) + 1]);
  E* elements = reinterpret_cast<E*>(v.storage.get());
  for (std::size_t k = 0; k < count; ++k) {
    if constexpr (std::is_floating_point<E>::value) {
      elements[k] = static_cast<E>(in.number());
    } else {
      const double x = in.number();
      const bool fits = x >= static_cast<double>(std::numeric_limits<E>::min()) &&
                        x < std::ldexp(1.0, std::numeric_limits<E>::digits);  // converts without overflow
      elements[k] = fits && in.byte() % 2 ? static_cast<E>(x) : in.raw<E>();
    }
    v.numbers.push_back(static_cast<double>(elements[k]));
  }
  v.value.data = count > 0 ? elements : nullptr;
}

inline void describe(fuzzed_value& v, input_bytes& in, std::size_t max_count) {
  using c = kiv_front_class;
  v.value.value_class = static_cast<c>(in.byte() % class_count);
  v.value.class_name = "fuzzed";
  const std::uint8_t flags = in.byte();
  v.value.complex = flags % 16 == 1;
  v.value.sparse = flags % 16 == 2;
  const std::size_t count = in.byte() % (max_count + 1);
  v.value.count = count;
  switch (v.value.value_class) {
    case c::double_class: fill<double>(v, in, count); break;
    case c::single_class: fill<float>(v, in, count); break;
    case c::int8_class: fill<std::int8_t>(v, in, count); break;
    case c::uint8_class: fill<std::uint8_t>(v, in, count); break;
    case c::int16_class: fill<std::int16_t>(v, in, count); break;
    case c::uint16_class: fill<std::uint16_t>(v, in, count); break;
    case c::int32_class: fill<std::int32_t>(v, in, count); break;
    case c::uint32_class: fill<std::uint32_t>(v, in, count); break;
    case c::int64_class: fill<std::int64_t>(v, in, count); break;
    case c::uint64_class: fill<std::uint64_t>(v, in, count); break;
    case c::logical_class: fill<unsigned char>(v, in, count); break;  // one byte each, as the fronts give them
    case c::char_class: {
      // Words the decoders look for, and others.
      const char* words[] = {"like", "double", "single", "int8", "uint64", "rand", "randn", "randi", "create",
                             "state", "substream", "position", "", "lik", "streams", "reseed", "mrg32k3a",
                             "Seed", "StreamIndex", "Substream", "NormalTransform", "BoxMuller", "Ziggurat",
                             "NumStreams", "StreamIndices", "CellOutput", "shuffle"};
      v.text = words[in.byte() % (sizeof words / sizeof words[0])];
      v.value.data = v.text.data();
      v.value.count = v.text.size();
      break;
    }
    default: break;  // no data to read
  }
  if (v.value.complex || v.value.sparse) v.value.data = nullptr;  // as the fronts describe them
}

