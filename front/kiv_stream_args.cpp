/*
 * Turns the raw inputs of one call, an operation name and its arguments, into a checked
 * kiv_stream_decoded: a stream, the shape and class of a draw, or a refusal with a mnemonic and a
 * message. kiv_stream_decode picks the operation, and its case runs small decoders in turn; they
 * write through references and, on bad input, put a refusal in the shared result and return false
 * or null, which ends the call. Seeds, index and substream must be set before the start states are
 * computed; that step sets the position to 0, so a stored position is put back after it. For a
 * draw the class comes before the sizes and the range, which depend on it. No values are drawn
 * here; the last step checks that the position has room for them.
 */
#include "kiv_stream_args.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <new>

#include "kiv_mrg32k3a_host.h"

namespace {

// Both powers of two are exact as doubles, while 2^64 - 1 is not: it would round up to 2^64. The
// tests on doubles therefore ask for x >= the power, not x > the largest integer.
constexpr double two_to_63 = 9223372036854775808.0;
constexpr double two_to_64 = 18446744073709551616.0;
constexpr unsigned long long two_to_63_words = 1ull << 63;
constexpr unsigned long long max_words = std::numeric_limits<unsigned long long>::max();

// Builds a fresh result that carries nothing but the refusal. Callers assign it over the whole
// decoded object, so a stream or draw that was half filled in before the failure is replaced with
// defaults, and references into that object then show those defaults.
kiv_stream_decoded refuse(const char* mnemonic, std::string message) {
  kiv_stream_decoded decoded;
  decoded.refusal = {mnemonic, std::move(message)};
  return decoded;
}

// Names as MATLAB matches them: in any case.
bool equal_names(const std::string& name, const char* expected) {
  std::size_t k = 0;
  for (; k < name.size() && expected[k] != '\0'; ++k) {
    // The casts matter: std::tolower is undefined for a negative char, which a text with bytes
    // above 127 can hold.
    if (std::tolower(static_cast<unsigned char>(name[k])) != std::tolower(static_cast<unsigned char>(expected[k]))) {
      return false;
    }
  }
  // Both texts must end together, so a prefix does not match: "Seed" against "Seeds" stops at k =
  // 4 with 's' left over and gives false.
  return k == name.size() && expected[k] == '\0';
}

bool is_text(const kiv_front_value& value) { return value.value_class == kiv_front_class::char_class; }

// A whole number as sign and magnitude; floating-point values must be
// integers, below 2^64 in magnitude. Returns why not, or an empty string.
std::string whole_element(const std::string& name, kiv_front_number& x) {
  // An element of an integer class already has its sign and magnitude, so there is nothing to
  // convert.
  if (!x.floating) return {};
  // Infinity equals its own truncation, so the isfinite test is what refuses it.
  if (!std::isfinite(x.real) || std::trunc(x.real) != x.real) {
    return name + " must be a whole number, got " + kiv_front_number_text(x);
  }
  // This must come before the cast below, since converting a double of 2^64 or more to unsigned
  // long long is undefined.
  if (std::fabs(x.real) >= two_to_64) {
    return name + " must lie within 2^64 - 1, got " + kiv_front_number_text(x) +
           " (a double is exact only up to 2^53, and the nearest to 2^64 - 1 is 2^64: give such numbers as uint64)";
  }
  // For example -3.0 becomes negative = true, magnitude = 3. A negative zero is not below 0, so it
  // becomes a plain 0. Clearing `floating` last tells later code, the message texts included, to
  // read the sign and magnitude instead of `real`.
  x.negative = x.real < 0;
  x.magnitude = static_cast<unsigned long long>(std::fabs(x.real));
  x.floating = false;
  return {};
}

// The same of a scalar value.
std::string whole_number(const char* name, const kiv_front_value& value, kiv_front_number& x) {
  // The count is checked before element 0 is read, so an empty input is refused with "got 0
  // elements" and no read takes place. When a reason is returned, x may be unset or unconverted
  // and must not be used.
  std::string why = kiv_front_numeric_refusal(name, value);
  if (why.empty() && value.count != 1) {
    why = std::string(name) + " must be a scalar, got " + std::to_string(value.count) + " elements";
  }
  if (!why.empty()) return why;
  x = kiv_front_element(value, 0);
  return whole_element(name, x);
}

// Element x, whole or with `why` not, in [low, high].
bool in_range(std::string why, const std::string& name, const char* mnemonic, const kiv_front_number& x,
              unsigned long long low, unsigned long long high, const std::string& range_text,
              unsigned long long& result, kiv_stream_decoded& refusal) {
  // A reason passed in takes precedence, and x is then not looked at. A negative sign on a zero
  // magnitude counts as plain 0, so it passes where low is 0.
  if (why.empty() && ((x.negative && x.magnitude != 0) || x.magnitude < low || x.magnitude > high)) {
    why = name + " must be a whole number from " + range_text + ", got " + kiv_front_number_text(x);
  }
  if (!why.empty()) {
    refusal = refuse(mnemonic, why);
    return false;
  }
  result = x.magnitude;
  return true;
}

// A whole number in [low, high].
bool counted(const char* name, const char* mnemonic, const kiv_front_value& value, unsigned long long low,
             unsigned long long high, const std::string& range_text, unsigned long long& result,
             kiv_stream_decoded& refusal) {
  kiv_front_number x;
  // Done as a statement of its own so that x is filled in before in_range reads it.
  std::string why = whole_number(name, value, x);
  return in_range(std::move(why), name, mnemonic, x, low, high, range_text, result, refusal);
}

bool decode_index(const kiv_front_value& value, kiv_stream& stream, kiv_stream_decoded& refusal) {
  return counted("StreamIndex", "streamIndex", value, 1, kiv_stream_last_index, "1 to 2^63", stream.index, refusal);
}

bool decode_substream(const kiv_front_value& value, unsigned long long& substream, kiv_stream_decoded& refusal) {
  return counted("Substream", "substream", value, 1, kiv_stream_last_substream, "1 to 2^51", substream, refusal);
}

// A stream's three seed words: whole numbers from 0 to 2^32 - 1, of any
// real numeric class, taken as they are (the five-argument functions wrap
// theirs to 32 bits instead), so that no two seeds that the help calls
// different name the same stream.
std::string seed_words(const char* name, const kiv_front_value& value, unsigned int* words) {
  // Reads elements 0 to 2 without looking at the count; decode_seeds has already made sure that
  // there are exactly three.
  for (std::size_t k = 0; k < 3; ++k) {
    const kiv_front_number x = kiv_front_element(value, k);
    // Floating-point and integer elements are tested apart because each kind keeps its value in
    // other fields. The upper limit 4294967295 is exact as a double, so the comparison loses
    // nothing, and the cast to unsigned int below cannot drop bits.
    const bool whole = x.floating ? std::isfinite(x.real) && std::trunc(x.real) == x.real && x.real >= 0 &&
                                        x.real <= static_cast<double>(kiv_stream_last_seed)
                                  : (!x.negative || x.magnitude == 0) && x.magnitude <= kiv_stream_last_seed;
    if (!whole) {
      return std::string(name) + "(" + std::to_string(k + 1) + ") must be a whole number from 0 to 4294967295, got " +
             kiv_front_number_text(x);
    }
    words[k] = static_cast<unsigned int>(x.floating ? static_cast<unsigned long long>(x.real) : x.magnitude);
  }
  return {};
}

bool decode_seeds(const kiv_front_value& seed1, const kiv_front_value& seed2, kiv_stream& stream,
                  kiv_stream_decoded& refusal) {
  // A stream's seeds are exactly three words each, never the first three of
  // more (as the five-argument functions read them).
  std::string why;
  // Keeps the first reason found: once `why` is set, later calls do nothing. Both inputs are
  // checked for class and count before seed_words reads any element of either.
  const auto three_words = [&why](const char* name, const kiv_front_value& value) {
    if (why.empty()) why = kiv_front_numeric_refusal(name, value);
    if (why.empty() && value.count != 3) {
      why = std::string(name) + " must have exactly 3 elements, got " + std::to_string(value.count);
    }
  };
  three_words("seed1", seed1);
  three_words("seed2", seed2);
  if (why.empty()) why = seed_words("seed1", seed1, stream.seeds.v1);
  if (why.empty()) why = seed_words("seed2", seed2, stream.seeds.v2);
  if (!why.empty()) {
    refusal = refuse("seed", why);
    return false;
  }
  // Reduction comes before the test for zeros, because a word can become zero by it: 4294967087 in
  // seed1 is that component's modulus and reduces to 0. Three such words would pass a test made on
  // the raw input.
  kiv_stream_reduce(stream.seeds);
  if (kiv_stream_degenerate(stream.seeds)) {
    refusal = refuse("degenerateSeed",
                     "the seeds must each have a word that is not zero modulo their modulus (4294967087 for seed1, "
                     "4294944443 for seed2); otherwise that component stays zero for ever");
    return false;
  }
  return true;
}

// One seed, a whole number from 0 to 2^32 - 1, for both seeds' words.
bool decode_one_seed(const char* name, const kiv_front_value& value, kiv_stream& stream,
                     kiv_stream_decoded& refusal) {
  // Text is handled apart from numbers so that the message can quote it, and so that 'shuffle',
  // which a MATLAB user may well try, gets an explanation of its own.
  if (value.value_class == kiv_front_class::char_class) {
    const std::string text = kiv_front_text(value);
    refusal = refuse("seed", equal_names(text, "shuffle")
                                 ? std::string(name) + " 'shuffle' (a seed from the clock) is not taken: give a whole "
                                                       "number from 0 to 4294967295, and write it down with the results"
                                 : std::string(name) + " must be a whole number from 0 to 4294967295, got '" + text + "'");
    return false;
  }
  unsigned long long seed = 0;
  if (!counted(name, "seed", value, 0, kiv_stream_last_seed, "0 to 4294967295", seed, refusal)) return false;
  // No test for a degenerate state is needed here: the third word of each component is 12345, so
  // neither can be all zero. The index, count and substream are left alone, which lets the reseed
  // operation use this on a stream that is already decoded.
  kiv_stream_seed_words(static_cast<unsigned int>(seed), stream.seeds);
  stream.one_seed = true;
  return true;
}

// A uint64 row of `expected` words, or null with the refusal.
const unsigned long long* uint64_words(const kiv_front_value& value, int expected, const char* what,
                                       kiv_stream_decoded& refusal) {
  // The class, the count and the pointer are all settled before the cast below, so callers may
  // index the result from 0 to expected - 1. The pointer goes into the caller's own data, not a
  // copy, and is good only as long as that input is.
  if (value.value_class != kiv_front_class::uint64_class || value.complex || value.sparse ||
      value.count != static_cast<std::size_t>(expected) || value.data == nullptr) {
    refusal = refuse("state", std::string(what) + " must be a uint64 vector of " + std::to_string(expected) +
                                  " elements; got " + std::to_string(value.count) + " elements of class " +
                                  value.class_name);
    return nullptr;
  }
  return static_cast<const unsigned long long*>(value.data);
}

// Three words of each component from words[first] on, below their moduli and
// not all zero.
bool state_vector(const unsigned long long* words, int first, kiv_stream_state_vector& state) {
  for (int w = 0; w < 3; ++w) {
    // The comparison is made on the full 64-bit words, before they are narrowed. Otherwise 2^32 +
    // 5 would be cut to 5 and pass as a reduced word. On failure `state` may be partly written, so
    // the caller must give up the stream.
    if (words[first + w] >= mrg32k3a_m1 || words[first + 3 + w] >= mrg32k3a_m2) return false;
    state.v1[w] = static_cast<unsigned int>(words[first + w]);
    state.v2[w] = static_cast<unsigned int>(words[first + 3 + w]);
  }
  return !kiv_stream_degenerate(state);
}

// The first 8 words of a state and of a stream's words: the version (checked
// by the caller), the seeds and the stream index.
bool decode_head(const unsigned long long* words, const char* what, kiv_stream& stream, kiv_stream_decoded& refusal) {
  std::string why;
  // Reads words[1] to words[6], three for each component, and the index from words[7]. The message
  // counts from 1, as MATLAB does, hence "words 2 to 7".
  if (!state_vector(words, 1, stream.seeds)) {
    why = "holds seeds that are not reduced words of a usable generator state (words 2 to 7)";
  } else if (words[7] < 1 || words[7] > kiv_stream_last_index) {
    why = "holds a stream index outside 1 to 2^63";
  }
  if (!why.empty()) {
    refusal = refuse("state", std::string(what) + " " + why);
    return false;
  }
  stream.index = words[7];
  return true;
}

// Takes a pointer to the substream word, with the position right after it. That fits both layouts:
// words + 8 of a State, and the separate two-word place of a stream object. The position has no
// range test because every 64-bit value is a valid one.
bool decode_place(const unsigned long long* words, const char* what, kiv_stream& stream, kiv_stream_decoded& refusal) {
  if (words[0] < 1 || words[0] > kiv_stream_last_substream) {
    refusal = refuse("state", std::string(what) + " holds a substream outside 1 to 2^51");
    return false;
  }
  stream.substream = words[0];
  stream.position = words[1];
  return true;
}

// A State row of version 2 (11 words, its check word matching) or 1 (10
// words): the whole stream, its start states made anew.
bool decode_state(const kiv_front_value& value, kiv_stream& stream, kiv_stream_decoded& refusal) {
  // The pointer and both permitted counts are checked first, since everything below reads at least
  // 10 words.
  const bool shaped = value.value_class == kiv_front_class::uint64_class && !value.complex && !value.sparse &&
                      value.data != nullptr &&
                      (value.count == kiv_stream_state_words || value.count == kiv_stream_state_words_1);
  if (!shaped) {
    refusal = refuse("state", "State must be a uint64 vector of " + std::to_string(kiv_stream_state_words) +
                                  " elements (or " + std::to_string(kiv_stream_state_words_1) +
                                  ", a State of version 1); got " + std::to_string(value.count) +
                                  " elements of class " + value.class_name);
    return false;
  }
  const auto* words = static_cast<const unsigned long long*>(value.data);
  // The count decides which version is expected, and words[0] must agree with it: 11 words that
  // say version 1 are refused, and so are 10 words that say version 2.
  const unsigned long long version =
      value.count == kiv_stream_state_words ? kiv_stream_state_version : kiv_stream_state_version_1;
  if (words[0] != version) {
    refusal = refuse("state", "State has format version " + std::to_string(words[0]) + " in " +
                                  std::to_string(value.count) + " words; this version reads version 2 in 11 words " +
                                  "and version 1 in 10");
    return false;
  }
  // The order of the two conditions matters: words[10] exists only in the 11-word form, so a
  // version 1 State must not get as far as reading it.
  if (version == kiv_stream_state_version && words[10] != kiv_stream_check_word(words)) {
    refusal = refuse("state", "the State's check word does not match: the State was changed or damaged after it "
                              "was read");
    return false;
  }
  if (!decode_head(words, "State", stream, refusal) || !decode_place(words + 8, "State", stream, refusal)) {
    return false;
  }
  // NumStreams and Seed follow from the words: the least count that holds
  // the stream, and the one seed whose words the seeds are, if any.
  unsigned int seed = 0;
  stream.one_seed = kiv_stream_seed_of(stream.seeds, seed);
  // The State does not hold NumStreams, so a family's size is lost on the way: stream 3 of a
  // family of 8 comes back from its State with count 3.
  stream.count = stream.index;
  // kiv_stream_start moves to position 0, so the decoded position is kept aside and put back.
  // Without this, a restored stream would begin again at the start of its substream.
  const unsigned long long position = stream.position;
  kiv_stream_start(stream);
  stream.position = position;
  return true;
}

// The two parts that a stream object keeps.
bool decode_kept(const kiv_front_value& stream_value, const kiv_front_value& place_value, kiv_stream& stream,
                 kiv_stream_decoded& refusal) {
  const char* what = "the stream's words";
  const unsigned long long* words = uint64_words(stream_value, kiv_stream_stream_words, what, refusal);
  if (words == nullptr) return false;
  // The version is checked before any other word is given a meaning. It is the version of the
  // object's own 16-word layout, counted apart from that of the public State.
  if (words[0] != kiv_stream_words_version) {
    refusal = refuse("state", std::string(what) + " have format version " + std::to_string(words[0]) +
                                  "; this version reads version " + std::to_string(kiv_stream_words_version));
    return false;
  }
  if (!decode_head(words, what, stream, refusal)) return false;
  // Words 8 to 13 are the stream's start state. It has to be in place before
  // kiv_stream_move_to_substream runs below, which works out the substream's start from it.
  if (!state_vector(words, 8, stream.stream_start)) {
    refusal = refuse("state", std::string(what) + " hold a start state that is not made of reduced words of a usable "
                                                  "generator state");
    return false;
  }
  unsigned int seed = 0;
  stream.one_seed = words[14] != kiv_stream_no_seed;
  // The seed is worked back from the seed words and compared with the kept one. The order inside
  // the && matters: `seed` has a meaning only when kiv_stream_seed_of has returned true.
  if (stream.one_seed && !(kiv_stream_seed_of(stream.seeds, seed) && words[14] == seed)) {
    refusal = refuse("state", std::string(what) + " hold a Seed whose words are not the seeds");
    return false;
  }
  // The count may exceed the index, as for stream 3 of a family of 8, but never lie below it,
  // since a family of n streams has the indices 1 to n.
  if (words[15] < stream.index || words[15] > kiv_stream_last_index) {
    refusal = refuse("state", std::string(what) + " hold a NumStreams below the stream index or above 2^63");
    return false;
  }
  stream.count = words[15];
  const unsigned long long* place = uint64_words(place_value, kiv_stream_place_words, "the stream's place", refusal);
  if (place == nullptr || !decode_place(place, "the stream's place", stream, refusal)) return false;
  // Moving to the substream sets the position to 0, so the position from the place is saved and
  // put back, as in decode_state. Here the start is reached from the kept stream start and not
  // from the seeds.
  const unsigned long long position = stream.position;
  kiv_stream_move_to_substream(stream, stream.substream);
  stream.position = position;
  return true;
}

// The result classes by their names.
const struct {
  const char* name;
  kiv_front_class value_class;
} class_names[] = {{"double", kiv_front_class::double_class}, {"single", kiv_front_class::single_class},
                   {"int8", kiv_front_class::int8_class},     {"uint8", kiv_front_class::uint8_class},
                   {"int16", kiv_front_class::int16_class},   {"uint16", kiv_front_class::uint16_class},
                   {"int32", kiv_front_class::int32_class},   {"uint32", kiv_front_class::uint32_class},
                   {"int64", kiv_front_class::int64_class},   {"uint64", kiv_front_class::uint64_class}};

bool is_floating(kiv_front_class value_class) {
  return value_class == kiv_front_class::double_class || value_class == kiv_front_class::single_class;
}

// The result class of a class name; integer classes only where `integers`.
bool class_of_name(const std::string& name, bool integers, kiv_front_class& result) {
  for (const auto& entry : class_names) {
    if (name == entry.name) {
      // A known integer class is refused in the same way as an unknown name where only
      // floating-point results are possible, so rand with "int32" gets the message that lists what
      // it does take.
      if (!is_floating(entry.value_class) && !integers) return false;
      result = entry.value_class;
      return true;
    }
  }
  return false;
}

// Reads the class from the back of the argument list and moves `end` down past what it used, so
// that the arguments left before `end` are the sizes. For rand (s, 2, 3, "like", x) the end drops
// by 2 and leaves 2 and 3; for rand (s, 2, "single") it drops by 1.
bool decode_class(const kiv_front_value* args, int& end, bool integers, kiv_front_class& result,
                  kiv_stream_decoded& refusal) {
  const char* expected = integers ? "\"double\", \"single\", an integer class name such as \"int32\", or \"like\", x"
                                  : "\"double\", \"single\" or \"like\", x";
  // "like", x at the end.
  if (end >= 2 && is_text(args[end - 2]) && kiv_front_text(args[end - 2]) == "like") {
    const kiv_front_value& like = args[end - 1];
    if (!kiv_front_is_numeric(like.value_class) || (!is_floating(like.value_class) && !integers)) {
      refusal = refuse("class", std::string("\"like\" needs a value of class ") +
                                    (integers ? "double, single or an integer class" : "double or single") +
                                    ", got one of class " + like.class_name);
      return false;
    }
    if (like.complex) {
      refusal = refuse("class", "\"like\" needs a real value: the stream makes no complex values");
      return false;
    }
    result = like.value_class;
    end -= 2;
    return true;
  }
  if (end >= 1 && is_text(args[end - 1])) {
    const std::string name = kiv_front_text(args[end - 1]);
    if (!class_of_name(name, integers, result)) {
      refusal = refuse("class", "the class must be " + std::string(expected) + ", got \"" + name + "\"");
      return false;
    }
    end -= 1;
    return true;
  }
  // With no text at the end, the result is double and `end` stays, so every remaining argument is
  // a size.
  result = kiv_front_class::double_class;
  return true;
}

// One size element: a whole number; negative sizes count as 0.
bool size_element(const kiv_front_value& value, std::size_t k, unsigned long long& size, kiv_stream_decoded& refusal) {
  // Does not go through whole_element, which refuses magnitudes from 2^64 on. Here a negative size
  // counts as 0 however large it is, so -1e30 is accepted as 0, while an infinite size is still
  // refused as not whole.
  const kiv_front_number x = kiv_front_element(value, k);
  const bool whole = !x.floating || (std::isfinite(x.real) && std::trunc(x.real) == x.real);
  if (!whole) {
    refusal = refuse("size", "sizes must be whole numbers, got " + kiv_front_number_text(x));
    return false;
  }
  const bool negative = x.floating ? x.real < 0 : x.negative;
  // Only sizes that are not negative are held to the limit, and this comes before the cast, which
  // would be undefined for a double too large for the type.
  if (!negative && (x.floating ? x.real >= two_to_63 : x.magnitude >= two_to_63_words)) {
    refusal = refuse("size", "sizes must be below 2^63, got " + kiv_front_number_text(x));
    return false;
  }
  size = negative ? 0 : x.floating ? static_cast<unsigned long long>(x.real) : x.magnitude;
  return true;
}

// A draw's number of elements, unless more than memory can hold.
bool element_count(unsigned long long count, bool overflow, kiv_stream_draw& draw, kiv_stream_decoded& refusal) {
  // Dividing the limit by sizeof(double) keeps count * 8 from wrapping in a size_t. With a 64-bit
  // size_t, the most that passes is 2^61 - 1 elements. The same limit applies to narrower result
  // classes.
  if (overflow || count > std::numeric_limits<std::size_t>::max() / sizeof(double)) {
    refusal = refuse("outOfMemory", "the requested size has more elements than memory can hold");
    return false;
  }
  draw.count = static_cast<std::size_t>(count);
  return true;
}

// Sizes as MATLAB takes them: none (1-by-1), n (n-by-n), m, n, p, ... or
// one vector [m n p ...].
bool decode_sizes(const kiv_front_value* args, int begin, int end, kiv_stream_draw& draw, kiv_stream_decoded& refusal) {
  draw.dims.clear();
  for (int a = begin; a < end; ++a) {
    std::string why = kiv_front_numeric_refusal("a size", args[a]);
    // A vector of sizes is accepted only as the sole size argument: [2 3 4] alone gives
    // 2-by-3-by-4, while [2 3], 4 is refused.
    if (why.empty() && args[a].count != 1 && end - begin > 1) {
      why = "each size argument must be a scalar when there are several, got one of " +
            std::to_string(args[a].count) + " elements";
    }
    if (!why.empty()) {
      refusal = refuse("size", why);
      return false;
    }
    for (std::size_t k = 0; k < args[a].count; ++k) {
      unsigned long long size = 0;
      if (!size_element(args[a], k, size, refusal)) return false;
      draw.dims.push_back(size);
    }
  }
  // The last case is a single empty size argument: the loop pushed nothing, and the result is
  // 0-by-0, not the 1-by-1 that no argument gives.
  if (end - begin == 0) draw.dims = {1, 1};
  else if (draw.dims.size() == 1) draw.dims.push_back(draw.dims[0]);
  else if (draw.dims.empty()) draw.dims = {0, 0};

  unsigned long long count = 1;
  bool empty = false;
  bool overflow = false;
  for (const unsigned long long size : draw.dims) {
    if (size == 0) empty = true;
    // Dividing tests the product before it is made, so it never wraps, and the size != 0 test
    // guards the division. Once `overflow` is set, the count is no longer multiplied and has no
    // meaning.
    if (size != 0 && count > max_words / size) overflow = true;
    if (!overflow) count *= size;
  }
  // One zero size makes the whole array empty, even if the other sizes overflow. For [2^40 2^40 0]
  // the second size sets `overflow`, since 2^40 exceeds (2^64 - 1) / 2^40, but the third makes the
  // count 0 and the draw is accepted.
  if (empty) count = 0;
  return element_count(count, overflow && !empty, draw, refusal);
}

// A bound of randi: a whole number.
struct bound {
  bool negative = false;
  unsigned long long magnitude = 0;
};

bool below_or_equal(const bound& a, const bound& b) {
  // Where the signs differ, the negative one is the smaller. Where both are negative, the larger
  // magnitude is the smaller number: -5 <= -3 because 5 >= 3.
  if (a.negative != b.negative) return a.negative;
  return a.negative ? a.magnitude >= b.magnitude : a.magnitude <= b.magnitude;
}

// The magnitudes a class holds exactly: [-low, high].
void class_limits(kiv_front_class value_class, unsigned long long& low, unsigned long long& high) {
  using c = kiv_front_class;
  switch (value_class) {
    // A single has 24 significant bits, so it holds every whole number up to 2^24, but 2^24 + 1
    // already rounds. The same holds for double with 53 bits in the default case.
    case c::single_class: low = high = 1ull << 24; return;
    case c::int8_class: low = 128; high = 127; return;
    case c::uint8_class: low = 0; high = 255; return;
    case c::int16_class: low = 32768; high = 32767; return;
    case c::uint16_class: low = 0; high = 65535; return;
    case c::int32_class: low = 2147483648ull; high = 2147483647ull; return;
    case c::uint32_class: low = 0; high = 4294967295ull; return;
    case c::int64_class: low = 1ull << 63; high = (1ull << 63) - 1; return;
    case c::uint64_class: low = 0; high = max_words; return;
    default: low = high = 1ull << 53; return;  // double
  }
}

const char* class_text(kiv_front_class value_class) {
  for (const auto& entry : class_names) {
    if (entry.value_class == value_class) return entry.name;
  }
  // Falls back to the same class as the default case of class_limits, so that the name in a
  // message and the limits behind it agree.
  return "double";
}

std::string bound_text(const bound& b) { return (b.negative ? "-" : "") + std::to_string(b.magnitude); }

// Turns the range into a width, the number of possible values, and the low bound as 64 bits. The
// limits depend on draw.result_class, so decode_class must have run before.
bool decode_range(const kiv_front_value& value, kiv_stream_draw& draw, kiv_stream_decoded& refusal) {
  std::string why = kiv_front_numeric_refusal("the range", value);
  if (why.empty() && value.count != 1 && value.count != 2) {
    why = "the range must be imax or [imin imax], got " + std::to_string(value.count) + " elements";
  }
  // The low bound starts at 1, so a lone imax, which is stored in bounds[1], gives the range 1 to
  // imax. An imax of 0 then fails the order test and is reported as [1 0].
  bound bounds[2] = {{false, 1}, {}};
  for (std::size_t k = 0; why.empty() && k < value.count; ++k) {
    const kiv_front_number x = kiv_front_element(value, k);
    bound& b = bounds[value.count == 1 ? 1 : k];
    if (x.floating) {
      if (!std::isfinite(x.real) || std::trunc(x.real) != x.real || std::fabs(x.real) >= two_to_64) {
        why = "the range's bounds must be whole numbers, got " + kiv_front_number_text(x);
        break;
      }
      // A negative zero is not below 0 here, and the integer branch clears the sign of a zero
      // magnitude as well, which keeps the rule that zero is never negative.
      b = {x.real < 0, static_cast<unsigned long long>(std::fabs(x.real))};
    } else {
      b = {x.negative && x.magnitude != 0, x.magnitude};
    }
  }
  if (!why.empty()) {
    refusal = refuse("range", why);
    return false;
  }
  const bound& low = bounds[0];
  const bound& high = bounds[1];
  if (!below_or_equal(low, high)) {
    refusal = refuse("range", "imin must not exceed imax, got [" + bound_text(low) + " " + bound_text(high) + "]");
    return false;
  }
  unsigned long long low_limit = 0, high_limit = 0;
  class_limits(draw.result_class, low_limit, high_limit);
  for (const bound& b : bounds) {
    // A negative bound is compared with the limit on its own side: for int8, -128 passes and 128
    // does not. For an unsigned class the lower limit is 0, so each negative bound is refused.
    if (b.magnitude > (b.negative ? low_limit : high_limit)) {
      refusal = refuse("range", "the bound " + bound_text(b) + " is not held exactly by class " +
                                    class_text(draw.result_class));
      return false;
    }
  }
  // imax - imin, as long as it stays below m1.
  unsigned long long span = 0;
  bool wide = false;
  if (low.negative == high.negative) {
    // The order test above guarantees that neither subtraction goes below zero. For [-5 -2] it is
    // 5 - 2 = 3.
    span = low.negative ? low.magnitude - high.magnitude : high.magnitude - low.magnitude;
  } else {
    // With different signs the span is the sum of the magnitudes, so [-2 3] gives 5. One magnitude
    // of m1 or more already makes the span too large, whatever the other is.
    wide = high.magnitude >= mrg32k3a_m1 || low.magnitude >= mrg32k3a_m1;
    span = high.magnitude + low.magnitude;
  }
  if (wide || span >= mrg32k3a_m1) {
    refusal = refuse("range", "the range [" + bound_text(low) + " " + bound_text(high) +
                                  "] holds more than 4294967087 values (the generator's outputs)");
    return false;
  }
  // The span counts the steps from low to high, so the number of values is one more: [-2 3] has
  // span 5 and width 6. The test above keeps the width at m1 or below.
  draw.width = span + 1;
  // A negative low bound is stored as its two's complement: -3 becomes 2^64 - 3. Adding an offset
  // modulo 2^64 then gives the right value, as 2^64 - 3 + 5 wraps to 2.
  draw.low_bits = low.negative ? 0ull - low.magnitude : low.magnitude;
  return true;
}

bool operation_of(const std::string& name, kiv_stream_operation& operation) {
  using o = kiv_stream_operation;
  // Operation names are compared with their case, unlike option names. On no match `operation` is
  // left as it was.
  static const struct {
    const char* name;
    o operation;
  } names[] = {{"create", o::create},       {"state", o::state},         {"get_state", o::get_state},
               {"substream", o::substream}, {"position", o::position},   {"rand", o::rand},
               {"randn", o::randn},         {"randi", o::randi},         {"randperm", o::randperm},
               {"misplaced", o::misplaced}, {"streams", o::streams},   {"reseed", o::reseed}};
  for (const auto& entry : names) {
    if (name == entry.name) {
      operation = entry.operation;
      return true;
    }
  }
  return false;
}

// `inputs` is the count to show to the reader, so callers pass one less than their own count,
// which includes the operation name.
kiv_stream_decoded nargin(const char* expected, int inputs) {
  return refuse("nargin", std::string("expected ") + expected + ", got " + std::to_string(inputs) + " inputs");
}

// A value as a message shows it: a text in quotes, otherwise its class.
std::string shown(const kiv_front_value& value) {
  return is_text(value) ? "'" + kiv_front_text(value) + "'" : std::string("a value of class ") + value.class_name;
}

// The generator's type: 'mrg32k3a', which MATLAB also names
// 'CombRecursive', in any case.
bool is_type(const kiv_front_value& value) {
  return is_text(value) &&
         (equal_names(kiv_front_text(value), "mrg32k3a") || equal_names(kiv_front_text(value), "CombRecursive"));
}

bool decode_type(const kiv_front_value& value, kiv_stream_decoded& refusal) {
  if (is_type(value)) return true;
  refusal = refuse("type", "the generator type must be 'mrg32k3a' (also named 'CombRecursive'), the only one this "
                           "class makes; got " + shown(value));
  return false;
}

// randn's transform: Box-Muller, which is none of MATLAB's names.
bool decode_normal_transform(const kiv_front_value& value, kiv_stream_decoded& refusal) {
  const std::string name = is_text(value) ? kiv_front_text(value) : std::string();
  if (is_text(value) && equal_names(name, "BoxMuller")) return true;
  for (const char* matlab : {"Ziggurat", "Polar", "Inversion"}) {
    if (is_text(value) && equal_names(name, matlab)) {
      refusal = refuse("normalTransform",
                       "this class's randn makes normal values by the Box-Muller transform (NormalTransform "
                       "'BoxMuller'), not by '" + name + "'; its values are this package's, not MATLAB's, whichever "
                       "transform is named");
      return false;
    }
  }
  refusal = refuse("normalTransform",
                   "NormalTransform must be 'BoxMuller', the transform this class's randn uses; got " + shown(value));
  return false;
}

// true or false: a logical, or a number 0 or 1.
bool decode_truth(const char* name, const kiv_front_value& value, bool& truth, kiv_stream_decoded& refusal) {
  // Settles that there is exactly one real, full element before any is read. The refusal at the
  // end uses it again, to decide whether the value itself can be shown or only its class.
  const bool readable = value.count == 1 && value.data != nullptr && !value.complex && !value.sparse;
  if (readable && value.value_class == kiv_front_class::logical_class) {
    truth = *static_cast<const unsigned char*>(value.data) != 0;
    return true;
  }
  if (readable && kiv_front_is_numeric(value.value_class)) {
    const kiv_front_number x = kiv_front_element(value, 0);
    // A NaN is neither equal to 0 nor to 1, so it ends in the refusal, as do 2 and -1.
    const bool zero = x.floating ? x.real == 0 : x.magnitude == 0;
    const bool one = x.floating ? x.real == 1 : !x.negative && x.magnitude == 1;
    if (zero || one) {
      truth = one;
      return true;
    }
  }
  refusal = refuse("nargin", std::string(name) + " must be true or false (a logical, or 0 or 1), got " +
                                 (readable && kiv_front_is_numeric(value.value_class)
                                      ? kiv_front_number_text(kiv_front_element(value, 0))
                                      : shown(value)));
  return false;
}

template <std::size_t N>
int option_of(const kiv_front_value& value, const char* const (&names)[N]) {
  // A value that is not text never enters the loop and gives -1, just as an unknown name does. N
  // comes from the array itself, so the loop follows the table when a name is added.
  for (std::size_t n = 0; n < N && is_text(value); ++n) {
    if (equal_names(kiv_front_text(value), names[n])) return static_cast<int>(n);
  }
  return -1;
}

// Name, value pairs from args[first] on, names in any case: take (option,
// value) for each, the option being its index in `names`; the last of a
// name given twice wins, as in MATLAB.
template <std::size_t N, typename Take>
bool decode_pairs(const kiv_front_value* args, int first, int inputs, const char* const (&names)[N],
                  const char* expected, Take take, kiv_stream_decoded& refusal) {
  // An even number of remaining inputs is what makes args[a + 1] exist for each name in the loop
  // below.
  if ((inputs - first) % 2 != 0) {
    refusal = refuse("nargin", std::string("options come in name, value pairs: ") + expected);
    return false;
  }
  for (int a = first; a < inputs; a += 2) {
    const int option = option_of(args[a], names);
    if (option < 0) {
      refusal = refuse("nargin", "unknown option " + shown(args[a]) + "; expected " + expected);
      return false;
    }
    // No refusal is made here, since `take` has already written one that names the option at
    // fault.
    if (!take(option, args[a + 1])) return false;
  }
  return true;
}

// The order is fixed by the switch in decode_create, which works on the index: 0 is 'Seed', 1
// 'StreamIndex', 2 'Substream', and the default case takes the rest. A name put in here without a
// change there would have its value read as another option's.
const char* const create_options[] = {"Seed", "StreamIndex", "Substream", "NormalTransform"};
const char create_expected[] = "'Seed', x, 'StreamIndex', k, 'Substream', j or 'NormalTransform', 'BoxMuller'";

// The class's constructor, as its users call it:
//   (), (seed1, seed2, ...), (seed, ...), (type, ...) or (...), where ...
// are name, value pairs. The type alone is Seed 0, as MATLAB's RandStream;
// no seed at all the seeds [12345 12345 12345].
bool decode_create(int inputs, const kiv_front_value* args, kiv_stream_decoded& decoded) {
  kiv_stream& stream = decoded.stream;
  stream.seeds = {{12345, 12345, 12345}, {12345, 12345, 12345}};
  int first = 1;
  // args[0] is the operation name, so the user's first input is args[1]. A first input that is not
  // text must be a seed, and a second one after it makes the pair seed1, seed2.
  const bool positional = inputs > 1 && !is_text(args[1]);
  if (positional && inputs > 2 && !is_text(args[2])) {
    if (!decode_seeds(args[1], args[2], stream, decoded)) return false;
    first = 3;
  } else if (positional) {
    if (!decode_one_seed("seed", args[1], stream, decoded)) return false;
    // The parity tells a type from an option name. Pairs alone after the operation name make
    // `inputs` odd, as in ("create", 'Seed', 5), and a type in front makes it even. So ("create",
    // 'philox', 'Seed', 5), with 4 inputs, gets the message about the type and not one about an
    // unknown option.
    first = 2;
  } else if (inputs > 1 && (is_type(args[1]) || (inputs % 2 == 0 && option_of(args[1], create_options) < 0))) {
    // a type, then pairs (a first name that is neither, with pairs after it, is taken for a type)
    if (!decode_type(args[1], decoded)) return false;
    // Seed 0 is the default once a type is named; a 'Seed' pair read later replaces these words.
    kiv_stream_seed_words(0, stream.seeds);
    stream.one_seed = true;
    first = 2;
  }
  const auto take = [&](int option, const kiv_front_value& value) {
    switch (option) {
      case 0:
        // Seeds given in front and a 'Seed' pair would contradict each other, so this is refused,
        // whereas a 'Seed' after a type is the usual form.
        if (positional) {
          decoded = refuse("nargin", "give the seeds first or as 'Seed', not both: Kiv_stream (seed1, seed2), "
                                     "Kiv_stream (seed) or Kiv_stream ('mrg32k3a', 'Seed', seed)");
          return false;
        }
        return decode_one_seed("Seed", value, stream, decoded);
      case 1: return decode_index(value, stream, decoded);
      case 2: return decode_substream(value, stream.substream, decoded);
      default: return decode_normal_transform(value, decoded);
    }
  };
  if (!decode_pairs(args, first, inputs, create_options, create_expected, take, decoded)) return false;
  // Only after the pairs are the index and substream final, so the count and the start states are
  // set here. A stream made alone with 'StreamIndex', 5 gets count 5.
  stream.count = stream.index;
  kiv_stream_start(stream);
  return true;
}

std::string counted_text(unsigned long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Here too the index into this list selects the case in decode_family's switch, so the two must
// change together.
const char* const family_options[] = {"NumStreams", "StreamIndices", "Seed", "NormalTransform", "CellOutput"};
const char family_expected[] =
    "'NumStreams', n, 'StreamIndices', k, 'Seed', x, 'NormalTransform', 'BoxMuller' or 'CellOutput', tf";

// Kiv_stream.create (type, ...) with `outputs` outputs: the streams k
// (1 to n by default) of the seed's family, each the stream that
// Kiv_stream (type, 'Seed', x, 'StreamIndex', k) makes; as many as the
// outputs, or all of them for one cell.
bool decode_family(int inputs, const kiv_front_value* args, kiv_stream_decoded& decoded) {
  unsigned long long outputs = 0;
  // The host passes the number of outputs as args[1], so the user's own inputs start at args[2]
  // and the pairs at args[3]. If args[1] is absent, `counted` is not called and has left no
  // refusal, which is why the next line makes one.
  if (inputs < 2 || !counted("the number of outputs", "nargin", args[1], 0, max_words, "0 to 2^64 - 1", outputs,
                             decoded)) {
    if (inputs < 2) decoded = nargin("the number of outputs, then create's inputs", inputs - 1);
    return false;
  }
  if (inputs < 3) {
    decoded = refuse("nargin", "create needs the generator type first: Kiv_stream.create ('mrg32k3a', 'NumStreams', "
                               "n, ...)");
    return false;
  }
  if (!decode_type(args[2], decoded)) return false;
  kiv_stream family;
  kiv_stream_seed_words(0, family.seeds);
  family.one_seed = true;
  unsigned long long n = 1;
  const kiv_front_value* indices = nullptr;
  bool cell = false;
  const auto take = [&](int option, const kiv_front_value& value) {
    switch (option) {
      case 0: return counted("NumStreams", "streamIndex", value, 1, kiv_stream_last_index, "1 to 2^63", n, decoded);
      // Only the address is kept, so the two options may come in either order; the indices are
      // checked against the final n after the loop. It points into `args`, which outlives this
      // call.
      case 1: indices = &value; return true;  // read once NumStreams is known
      case 2: return decode_one_seed("Seed", value, family, decoded);
      case 3: return decode_normal_transform(value, decoded);
      default: return decode_truth("CellOutput", value, cell, decoded);
    }
  };
  if (!decode_pairs(args, 3, inputs, family_options, family_expected, take, decoded)) return false;

  // The given indices, each checked; the default 1:n is never written out.
  std::vector<unsigned long long> chosen;
  if (indices != nullptr) {
    const std::string why = kiv_front_numeric_refusal("StreamIndices", *indices);
    if (!why.empty()) {
      decoded = refuse("streamIndex", why);
      return false;
    }
    const std::string range_text = "1 to NumStreams = " + std::to_string(n);
    chosen.resize(indices->count);
    for (std::size_t k = 0; k < indices->count; ++k) {
      kiv_front_number x = kiv_front_element(*indices, k);
      // x is passed by reference, so in_range sees the converted element whichever argument is
      // evaluated first: whole_element has finished before in_range begins. Repeated indices are
      // accepted and give equal streams.
      if (!in_range(whole_element("StreamIndices", x), "StreamIndices", "streamIndex", x, 1, n, range_text, chosen[k],
                    decoded)) {
        return false;
      }
    }
  }
  const unsigned long long count = indices != nullptr ? indices->count : n;
  // Without a cell, one stream is made for each output, and one when no output or a single one is
  // asked for. With NumStreams 8 and 3 outputs these are streams 1 to 3. Only this number costs
  // memory, so a very large NumStreams with one output is fine.
  const unsigned long long made = cell ? count : outputs > 1 ? outputs : 1;
  if (cell && outputs > 1) {
    decoded = refuse("nargout", "with 'CellOutput', true, create returns one cell of the streams; " +
                                    std::to_string(outputs) + " outputs were requested");
    return false;
  }
  // Also catches an empty StreamIndices without a cell: the count is 0 while at least one stream
  // is due. With 'CellOutput' true the same input passes and gives an empty cell.
  if (made > count) {
    decoded = refuse("nargout", "create makes " + counted_text(count, "stream", "streams") + " here, " +
                                    counted_text(made, "output was", "outputs were") + " requested");
    return false;
  }
  // Keeps made * sizeof(kiv_stream) within a size_t, so the casts of `made` below lose nothing.
  if (made > std::numeric_limits<std::size_t>::max() / sizeof(kiv_stream)) {
    decoded = refuse("outOfMemory", "create was asked for more streams than memory can hold");
    return false;
  }
  try {
    decoded.streams.reserve(static_cast<std::size_t>(made));
  } catch (const std::bad_alloc&) {
    decoded = refuse("outOfMemory", "create was asked for more streams (" + std::to_string(made) +
                                        ") than memory can hold");
    return false;
  }
  // Set before the copies are made, so that each stream carries the family's NumStreams and not
  // its own index.
  family.count = n;
  for (std::size_t k = 0; k < made; ++k) {
    // Each stream starts from a copy of the family's seeds, and its index must be set before
    // kiv_stream_start, which derives the start states from both.
    kiv_stream stream = family;
    stream.index = indices != nullptr ? chosen[k] : k + 1;
    kiv_stream_start(stream);
    decoded.streams.push_back(stream);
  }
  // The family itself, at index 1, stands in as decoded.stream when an empty cell leaves no first
  // stream to take.
  kiv_stream_start(family);
  decoded.stream = decoded.streams.empty() ? family : decoded.streams.front();
  decoded.cell_output = cell;
  // The host's buffer: a uint64 row of words and place for each stream.
  decoded.draw.dims = {made, kiv_stream_stream_words + kiv_stream_place_words};
  // Each stream takes 16 + 2 = 18 words, so 3 streams need a 3-by-18 buffer of 54 words.
  decoded.draw.count = static_cast<std::size_t>(made) * (kiv_stream_stream_words + kiv_stream_place_words);
  decoded.draw.result_class = kiv_front_class::uint64_class;
  return true;
}

}  // namespace

// Box-Muller makes normal values in pairs from pairs of uniforms, so an odd randn count is rounded
// up: 5 values use 6 positions. The other operations use one position for each element.
unsigned long long kiv_stream_positions_needed(kiv_stream_operation operation, std::size_t count) {
  const unsigned long long positions = count;
  return operation == kiv_stream_operation::randn ? positions + (positions & 1u) : positions;
}

kiv_stream_decoded kiv_stream_decode(int inputs, int outputs, const kiv_front_value* args) {
  using o = kiv_stream_operation;
  kiv_stream_operation operation = o::create;
  if (inputs < 1 || !is_text(args[0]) || !operation_of(kiv_front_text(args[0]), operation)) {
    return refuse("nargin", "the first input must name an operation: \"create\", \"streams\", \"reseed\", "
                            "\"state\", \"get_state\", \"substream\", \"position\", \"rand\", \"randn\", "
                            "\"randi\", \"randperm\" or \"misplaced\"");
  }
  // Answered before the outputs are counted, so the user is told about the order of the inputs
  // first. The method's name comes from args[1] when it is the one further input and is text;
  // otherwise the message shows "rand".
  if (operation == o::misplaced) {
    const std::string method = inputs == 2 && is_text(args[1]) ? kiv_front_text(args[1]) : "rand";
    return refuse("nargin", "the stream must be the first input: " + method + " (s, ...)");
  }
  const bool draws = operation == o::rand || operation == o::randn || operation == o::randi || operation == o::randperm;
  const int most_outputs =
      draws || operation == o::create || operation == o::streams || operation == o::state || operation == o::reseed
          ? 2
          : 1;
  if (outputs > most_outputs) {
    return refuse("nargout", "returns at most " + std::to_string(most_outputs) + " outputs, " +
                                 std::to_string(outputs) + " were requested");
  }

  kiv_stream_decoded decoded;
  decoded.operation = operation;
  kiv_stream& stream = decoded.stream;
  switch (operation) {
    case o::create:
      if (!decode_create(inputs, args, decoded)) return decoded;
      break;
    case o::streams:
      if (!decode_family(inputs, args, decoded)) return decoded;
      break;
    case o::reseed:  // reset (s, seed): the same stream index and NumStreams
      if (inputs != 4) return nargin("the stream's words and place, and a seed", inputs - 1);
      // The new seed is decoded after the kept words because it replaces the seeds and one_seed
      // that decode_kept filled in, while the index and count from those words stay.
      if (!decode_kept(args[1], args[2], stream, decoded) || !decode_one_seed("seed", args[3], stream, decoded)) {
        return decoded;
      }
      // Must come before kiv_stream_start, which would otherwise lead to the start of the old
      // substream. The start also sets the position to 0.
      stream.substream = 1;
      kiv_stream_start(stream);
      break;
    case o::state:
      if (inputs != 2) return nargin("a State vector", inputs - 1);
      if (!decode_state(args[1], stream, decoded)) return decoded;
      break;
    case o::get_state:
      if (inputs != 3) return nargin("the stream's words and place", inputs - 1);
      if (!decode_kept(args[1], args[2], stream, decoded)) return decoded;
      break;
    case o::substream:  // the place at the substream's start; nothing else to check
      if (inputs != 2) return nargin("a substream", inputs - 1);
      if (!decode_substream(args[1], stream.substream, decoded)) return decoded;
      stream.position = 0;
      break;
    case o::position: {
      if (inputs != 3) return nargin("the stream's place and a position", inputs - 1);
      // Works on the place alone, without the stream's words: the substream is checked and kept,
      // and the position just read from the place is replaced by the new one. No start states are
      // computed, since moving inside a substream does not change them.
      const unsigned long long* place =
          uint64_words(args[1], kiv_stream_place_words, "the stream's place", decoded);
      if (place == nullptr || !decode_place(place, "the stream's place", stream, decoded) ||
          !counted("Position", "position", args[2], 0, max_words, "0 to 2^64 - 1", stream.position, decoded)) {
        return decoded;
      }
      break;
    }
    case o::randperm: {
      if (inputs != 4 && inputs != 5) {
        return refuse("nargin", "randperm takes the stream, n and at most k: randperm (s, n) or randperm (s, n, k)");
      }
      kiv_stream_draw& draw = decoded.draw;
      // n is decoded before k because it is k's upper limit. With a generator of m1 different
      // outputs, n goes up to m1.
      if (!decode_kept(args[1], args[2], stream, decoded) ||
          !counted("n", "range", args[3], 0, mrg32k3a_m1, "0 to 4294967087", draw.n, decoded)) {
        return decoded;
      }
      // Without a k the whole permutation is drawn. The result is a row of k elements, and k, not
      // n, is the count that the position check at the end uses.
      unsigned long long k = draw.n;
      if (inputs == 5 && !counted("k", "range", args[4], 0, draw.n, "0 to n = " + std::to_string(draw.n), k, decoded)) {
        return decoded;
      }
      draw.dims = {1, k};
      if (!element_count(k, false, draw, decoded)) return decoded;
      break;
    }
    default: {
      // args[1] and args[2] are the stream's words and place. For randi args[3] is the range, so
      // its sizes begin one argument later.
      const int first_size = operation == o::randi ? 4 : 3;
      if (operation == o::randi && inputs < first_size) {
        return refuse("nargin", "randi needs a range: randi (s, imax, ...) or randi (s, [imin imax], ...)");
      }
      if (inputs < first_size) return nargin("the stream's words and place", inputs - 1);
      int end = inputs;
      kiv_stream_draw& draw = decoded.draw;
      // The order is needed: decode_class lowers `end`, which decode_sizes then takes as its
      // limit, and it sets the result class whose limits decode_range applies to the bounds.
      if (!decode_kept(args[1], args[2], stream, decoded) ||
          !decode_class(args, end, operation == o::randi, draw.result_class, decoded) ||
          !decode_sizes(args, first_size, end, draw, decoded)) {
        return decoded;
      }
      if (operation == o::randi && !decode_range(args[3], draw, decoded)) return decoded;
      break;
    }
  }
  // The subtraction cannot wrap, whereas position + count could. From position 2^64 - 3 there are
  // 2 steps left, so rand may still draw 2 values, but 3 values of randn need 4 positions and are
  // refused.
  if (draws && kiv_stream_positions_needed(operation, decoded.draw.count) > max_words - stream.position) {
    return refuse("position", "drawing " + std::to_string(decoded.draw.count) + " values from position " +
                                  std::to_string(stream.position) +
                                  " would move the stream past its last position, 2^64 - 1");
  }
  // Reached only when each check of the operation has passed; the earlier returns leave `accepted`
  // unset, and callers tell a usable result by it.
  decoded.accepted = true;
  return decoded;
}
