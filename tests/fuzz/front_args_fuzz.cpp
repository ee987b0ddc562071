// libFuzzer target: any arguments a front can describe, of every class, are
// decoded without reading past an argument's data, and every accepted call
// obeys the rules.
#include <climits>

#include "fuzzed_values.h"
#include "kiv_front_args.h"

// Turns the fuzzer's bytes into a call with five described arguments, decodes it and aborts when
// the outcome breaks a rule. A refusal must carry a mnemonic and a message; an accepted request is
// compared with the values the arguments were built from. When the input runs out, further bytes
// read as zero, so short inputs still form a complete call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input_bytes in{data, size};
  kiv_front_arguments arguments;
  arguments.inputs = in.byte() % 8;
  arguments.outputs = in.byte() % 3;
  fuzzed_value m, n, seed1, seed2, offset;
  // The limits let the counts go wrong both ways: a scalar gets 0 to 2 elements where 1 is right,
  // and a seed 0 to 5 where at least 3 are needed.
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
  // Widening to 64 bits before multiplying keeps the check itself from overflowing when m and n
  // are both large.
  const long long total = 1LL * r.m * r.n;
  check(total <= INT_MAX && total == 16384LL * r.np);
  check(seed1.value.count >= 3 && seed2.value.count >= 3);
  // A word counts as zero when it is a multiple of the generator's modulus, so the seed 0,
  // 4294967087, 0 must be refused as well: three zero words are a state the recurrence never
  // leaves. The second seed has its own modulus.
  check(r.seed1[0] % 4294967087u || r.seed1[1] % 4294967087u || r.seed1[2] % 4294967087u);
  check(r.seed2[0] % 4294944443u || r.seed2[1] % 4294944443u || r.seed2[2] % 4294944443u);
  // Floating-point seed words are the truncated values modulo 2^32.
  for (int k = 0; k < 3; ++k) {
    if (seed1.value.value_class == kiv_front_class::double_class) {
      // The step through long long makes negative values wrap: -1.0 becomes 4294967295. Converting
      // a negative double straight to unsigned int would be undefined.
      check(r.seed1[k] == static_cast<unsigned int>(static_cast<long long>(std::trunc(seed1.numbers[k]))));
    }
  }
  if (offset.value.value_class == kiv_front_class::double_class) {
    check(static_cast<double>(r.offset) == std::trunc(offset.numbers[0]) + 0.0);
  }
  // The exact integer is compared here because numbers holds doubles, which cannot tell
  // neighbouring integers above 2^53 apart.
  if (offset.value.value_class == kiv_front_class::uint64_class) {
    std::uint64_t exact;
    std::memcpy(&exact, offset.value.data, sizeof exact);
    check(r.offset == exact);
  }
  return 0;
}
