// libFuzzer target: any arguments a front can describe, of every class, are
// decoded without reading past an argument's data, and every accepted call
// obeys the rules.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <memory>
#include <vector>

#include "kiv_front_args.h"

namespace {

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

void check(bool condition) {
  if (!condition) std::abort();
}

constexpr int class_count = static_cast<int>(kiv_front_class::other_class) + 1;

// One argument: a class, flags and exactly `count` elements of that class,
// kept in a buffer of its own so that a read past the end is caught.
struct fuzzed_value {
  kiv_front_value value;
  std::vector<double> numbers;  // what the elements hold, as doubles
  std::unique_ptr<unsigned char[]> storage;
};

template <typename E>
void fill(fuzzed_value& v, input_bytes& in, std::size_t count) {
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

void describe(fuzzed_value& v, input_bytes& in, std::size_t max_count) {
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
    default: break;  // no data to read
  }
  if (v.value.complex || v.value.sparse) v.value.data = nullptr;  // as the fronts describe them
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input_bytes in{data, size};
  kiv_front_arguments arguments;
  arguments.inputs = in.byte() % 8;
  arguments.outputs = in.byte() % 3;
  fuzzed_value m, n, seed1, seed2, offset;
  describe(m, in, 2);
  describe(n, in, 2);
  describe(seed1, in, 5);
  describe(seed2, in, 5);
  describe(offset, in, 2);
  arguments.m = m.value;
  arguments.n = n.value;
  arguments.seed1 = seed1.value;
  arguments.seed2 = seed2.value;
  arguments.offset = offset.value;

  const kiv_front_decoded decoded = kiv_front_decode(arguments);
  if (!decoded.accepted) {
    check(decoded.refusal.mnemonic != nullptr && *decoded.refusal.mnemonic != '\0' && !decoded.refusal.message.empty());
    return 0;
  }
  const kiv_front_request& r = decoded.request;
  check(arguments.inputs == 5 && arguments.outputs <= 1);
  for (const fuzzed_value* v : {&m, &n, &seed1, &seed2, &offset}) {
    check(v->value.data != nullptr && !v->value.complex && !v->value.sparse);
  }
  check(m.value.count == 1 && n.value.count == 1 && offset.value.count == 1);
  check(r.m >= 0 && r.n >= 0 && r.m == std::trunc(m.numbers[0]) + 0.0 && r.n == std::trunc(n.numbers[0]) + 0.0);
  const long long total = 1LL * r.m * r.n;
  check(total <= INT_MAX && total == 16384LL * r.np);
  check(seed1.value.count >= 3 && seed2.value.count >= 3);
  check(r.seed1[0] % 4294967087u || r.seed1[1] % 4294967087u || r.seed1[2] % 4294967087u);
  check(r.seed2[0] % 4294944443u || r.seed2[1] % 4294944443u || r.seed2[2] % 4294944443u);
  // Floating-point seed words are the truncated values modulo 2^32.
  for (int k = 0; k < 3; ++k) {
    if (seed1.value.value_class == kiv_front_class::double_class) {
      check(r.seed1[k] == static_cast<unsigned int>(static_cast<long long>(std::trunc(seed1.numbers[k]))));
    }
  }
  if (offset.value.value_class == kiv_front_class::double_class) {
    check(static_cast<double>(r.offset) == std::trunc(offset.numbers[0]) + 0.0);
  }
  if (offset.value.value_class == kiv_front_class::uint64_class) {
    std::uint64_t exact;
    std::memcpy(&exact, offset.value.data, sizeof exact);
    check(r.offset == exact);
  }
  return 0;
}
