// libFuzzer target: any arguments the MEX host can hand over are decoded
// without reading past an argument, and every accepted call obeys the rules.
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kiv_mex_args.h"

namespace {

struct input_bytes {
  const std::uint8_t* data;
  std::size_t size;

  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  double number() {
    // Small integers, halves and special values are more interesting than random bit patterns.
    const std::uint8_t kind = byte();
    double value = 0;
    if (kind % 4 == 0 && size >= sizeof value) {
      std::memcpy(&value, data, sizeof value);
      data += sizeof value;
      size -= sizeof value;
      return value;
    }
    const double scale[] = {1, 128, 16384, 0.5, 4294967296.0, 9.2233720368547758e18, 1.8446744073709552e19, 1e300};
    return (static_cast<int>(byte()) - 128) * scale[kind % 8];
  }
};

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input_bytes in{data, size};
  kiv_mex_arguments arguments;
  arguments.inputs = in.byte() % 8;
  arguments.outputs = in.byte() % 3;
  arguments.m = {in.byte() % 8 != 0, in.number()};
  arguments.n = {in.byte() % 8 != 0, in.number()};
  arguments.offset = {in.byte() % 8 != 0, in.number()};
  // Seed arrays of their exact length, so that a read past the end is caught.
  std::vector<double> seed1(in.byte() % 6), seed2(in.byte() % 6);
  for (double& value : seed1) value = in.number();
  for (double& value : seed2) value = in.number();
  arguments.seed1 = {in.byte() % 8 != 0, seed1.empty() ? nullptr : seed1.data(), seed1.size()};
  arguments.seed2 = {in.byte() % 8 != 0, seed2.empty() ? nullptr : seed2.data(), seed2.size()};

  const kiv_mex_decoded decoded = kiv_mex_decode(arguments);
  if (!decoded.accepted) {
    check(decoded.refusal.mnemonic != nullptr && !decoded.refusal.message.empty());
    return 0;
  }
  const kiv_mex_request& r = decoded.request;
  check(arguments.inputs >= 5 && arguments.outputs <= 1);
  check(r.m >= 0 && r.n >= 0 && r.m == std::trunc(arguments.m.value) + 0.0 && r.n == std::trunc(arguments.n.value) + 0.0);
  const long long total = 1LL * r.m * r.n;
  check(total <= INT_MAX && total == 16384LL * r.np);
  check(seed1.size() >= 3 && seed2.size() >= 3);
  for (int k = 0; k < 3; ++k) {
    check(static_cast<double>(static_cast<long long>(std::trunc(seed1[k]))) == std::trunc(seed1[k]));
    check(r.seed1[k] == static_cast<unsigned int>(static_cast<long long>(std::trunc(seed1[k]))));
  }
  check(r.seed1[0] || r.seed1[1] || r.seed1[2] || r.seed2[0] || r.seed2[1] || r.seed2[2]);
  check(static_cast<double>(r.offset) == std::trunc(arguments.offset.value) + 0.0);
  return 0;
}
