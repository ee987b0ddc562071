/*
 * Places numbered streams and substreams of the MRG32k3a generator and writes them out as 64-bit
 * words. kiv_stream_start() jumps from the seeds to the stream's start, then
 * kiv_stream_move_to_substream() jumps on from there; both use tables of repeatedly squared step
 * matrices instead of stepping. Indices count from 1, so index 1 starts at the seeds themselves. A
 * single seed is spread over the state by an invertible mix, which lets the writers recover it
 * later.
 */
#include "kiv_stream.h"

#include "kiv_mrg32k3a_host.h"

namespace {

// These bit counts are also the ladders' rung counts, so they limit how far a jump can reach.
constexpr int stream_jump_bits = 63;     // index - 1 < 2^63
constexpr int substream_jump_bits = 51;  // substream - 1 < 2^51
constexpr int stream_spacing_log2 = 127;
constexpr int substream_spacing_log2 = 76;

struct matrix {
  unsigned int words[mrg32k3a_matrix_words];
};

template <unsigned int M>
matrix squared(const matrix& a) {
  matrix product;
  mrg32k3a_host_matrix_product(a.words, a.words, product.words, M);
  return product;
}

// A^(2^(first + i)) for i = 0 .. count - 1, each the square of the last.
template <unsigned int M, int first, int count>
struct power_ladder {
  matrix rungs[count];
  explicit power_ladder(const unsigned int (&step)[mrg32k3a_matrix_words]) {
    matrix a;
    for (int w = 0; w < mrg32k3a_matrix_words; ++w) a.words[w] = step[w];
    // Squaring `first` times takes A to A^(2^first), the lowest rung.
    for (int e = 0; e < first; ++e) a = squared<M>(a);
    for (int i = 0; i < count; ++i, a = squared<M>(a)) rungs[i] = a;
  }
  // v <- A^(2^first * times) v, one rung per set bit.
  void apply(unsigned long long times, unsigned int* v) const {
    // `times` must be below 2^count, or rungs is read past its end. For times = 5, binary 101,
    // rungs 0 and 2 are applied, 1 + 4 spacings in all; powers of one matrix commute, so their
    // order does not matter.
    for (int i = 0; times != 0; ++i, times >>= 1) {
      if (times & 1u) mrg32k3a_host_apply(rungs[i].words, v, M);
    }
  }
};

// Both components' ladders of one spacing, built once per process.
template <int first, int count>
struct jumps {
  power_ladder<mrg32k3a_m1, first, count> component1{mrg32k3a_step1};
  power_ladder<mrg32k3a_m2, first, count> component2{mrg32k3a_step2};
  void apply(unsigned long long times, kiv_stream_state_vector& state) const {
    component1.apply(times, state.v1);
    component2.apply(times, state.v2);
  }
};

const jumps<stream_spacing_log2, stream_jump_bits>& stream_jumps() {
  // Built on first use, so a process that never jumps by this spacing does not pay for the
  // squarings.
  static const jumps<stream_spacing_log2, stream_jump_bits> table;
  return table;
}
const jumps<substream_spacing_log2, substream_jump_bits>& substream_jumps() {
  static const jumps<substream_spacing_log2, substream_jump_bits> table;
  return table;
}

bool all_zero(const unsigned int* words) { return words[0] == 0 && words[1] == 0 && words[2] == 0; }

constexpr unsigned int fmix32_multiplier1 = 0x85ebca6bu;
constexpr unsigned int fmix32_multiplier2 = 0xc2b2ae35u;
constexpr unsigned int one_seed_third_word = 12345;

// The inverse of an odd number modulo 2^32, by Newton's iteration (each
// step doubles the bits that are right; a * a = 1 modulo 8 to start).
constexpr unsigned int inverse_modulo_2_to_32(unsigned int a) {
  unsigned int x = a;
  // The right bits grow from 3 to 6, 12, 24 and 48, so four steps cover all 32.
  for (int step = 0; step < 4; ++step) x *= 2u - a * x;
  return x;
}
static_assert(fmix32_multiplier1 * inverse_modulo_2_to_32(fmix32_multiplier1) == 1u, "an inverse modulo 2^32");
static_assert(fmix32_multiplier2 * inverse_modulo_2_to_32(fmix32_multiplier2) == 1u, "an inverse modulo 2^32");

}  // namespace

void kiv_stream_seed_words(unsigned int seed, kiv_stream_state_vector& seeds) {
  unsigned int h = seed;  // MurmurHash3's fmix32, modulo 2^32
  h ^= h >> 16;
  h *= fmix32_multiplier1;
  h ^= h >> 13;
  h *= fmix32_multiplier2;
  h ^= h >> 16;
  // Two 16-bit halves and a nonzero constant: no word needs reducing and neither component can be
  // all zero. Seed 0 mixes to 0 and gives 0, 0, 12345.
  const unsigned int words[3] = {h >> 16, h & 0xffffu, one_seed_third_word};
  for (int w = 0; w < 3; ++w) seeds.v1[w] = seeds.v2[w] = words[w];
}

bool kiv_stream_seed_of(const kiv_stream_state_vector& seeds, unsigned int& seed) {
  for (int w = 0; w < 3; ++w) {
    if (seeds.v1[w] != seeds.v2[w]) return false;
  }
  // Only words that the expansion can produce pass. The mix is one-to-one, so any two 16-bit
  // halves belong to exactly one seed.
  if (seeds.v1[0] > 0xffffu || seeds.v1[1] > 0xffffu || seeds.v1[2] != one_seed_third_word) return false;
  unsigned int h = seeds.v1[0] << 16 | seeds.v1[1];  // fmix32's steps undone, last first
  h ^= h >> 16;
  h *= inverse_modulo_2_to_32(fmix32_multiplier2);
  // Undoing a shift by 13 takes the terms at 13 and 26; the next, at 39, is past the word. A shift
  // by 16 undoes itself, as its second term is already at 32.
  h ^= h >> 13 ^ h >> 26;
  h *= inverse_modulo_2_to_32(fmix32_multiplier1);
  h ^= h >> 16;
  seed = h;
  return true;
}

void kiv_stream_reduce(kiv_stream_state_vector& seeds) {
  for (int w = 0; w < 3; ++w) {
    seeds.v1[w] %= mrg32k3a_m1;
    seeds.v2[w] %= mrg32k3a_m2;
  }
}

bool kiv_stream_degenerate(const kiv_stream_state_vector& seeds) {
  // Tested on a reduced copy, since a word equal to its modulus counts as zero. A component that
  // is all zero would stay so for ever.
  kiv_stream_state_vector reduced = seeds;
  kiv_stream_reduce(reduced);
  return all_zero(reduced.v1) || all_zero(reduced.v2);
}

void kiv_stream_start(kiv_stream& stream) {
  stream.stream_start = stream.seeds;
  stream_jumps().apply(stream.index - 1, stream.stream_start);
  kiv_stream_move_to_substream(stream, stream.substream);
}

void kiv_stream_move_to_substream(kiv_stream& stream, unsigned long long substream) {
  stream.substream = substream;
  // Counted from the stream's start, not the current place, so moving backwards works too.
  // Substream 1 jumps zero times and is the start itself.
  stream.substream_start = stream.stream_start;
  substream_jumps().apply(substream - 1, stream.substream_start);
  stream.position = 0;
}

unsigned long long kiv_stream_fnv1a(const unsigned char* bytes, std::size_t count) {
  unsigned long long hash = 0xcbf29ce484222325ull;  // the offset basis
  for (std::size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;  // the 64-bit FNV prime, modulo 2^64
  }
  return hash;
}

unsigned long long kiv_stream_check_word(const unsigned long long* words) {
  unsigned char bytes[8 * kiv_stream_state_words_1];
  for (int w = 0; w < kiv_stream_state_words_1; ++w) {
    // Least significant byte first on every host, so the hash does not depend on the machine's
    // byte order.
    for (int b = 0; b < 8; ++b) bytes[8 * w + b] = static_cast<unsigned char>(words[w] >> (8 * b));
  }
  return kiv_stream_fnv1a(bytes, sizeof bytes);
}

void kiv_stream_to_state(const kiv_stream& stream, unsigned long long* words) {
  unsigned long long stream_words[kiv_stream_stream_words];
  kiv_stream_to_stream_words(stream, stream_words);
  // Seeds and index sit at the same places in both layouts; word 0 differs, as each layout has its
  // own version.
  for (int w = 1; w < 8; ++w) words[w] = stream_words[w];
  words[0] = kiv_stream_state_version;
  words[8] = stream.substream;
  words[9] = stream.position;
  // Last, because it hashes words written above.
  words[10] = kiv_stream_check_word(words);
}

void kiv_stream_to_stream_words(const kiv_stream& stream, unsigned long long* words) {
  words[0] = kiv_stream_words_version;
  for (int w = 0; w < 3; ++w) {
    words[1 + w] = stream.seeds.v1[w];
    words[4 + w] = stream.seeds.v2[w];
    words[8 + w] = stream.stream_start.v1[w];
    words[11 + w] = stream.stream_start.v2[w];
  }
  words[7] = stream.index;
  unsigned int seed = 0;
  // The seed is written only if the stream is marked as made from one and its words still invert.
  words[14] = stream.one_seed && kiv_stream_seed_of(stream.seeds, seed) ? seed : kiv_stream_no_seed;
  words[15] = stream.count;
}

void kiv_stream_to_place_words(const kiv_stream& stream, unsigned long long* words) {
  words[0] = stream.substream;
  words[1] = stream.position;
}

void kiv_stream_to_rows(const kiv_stream* streams, std::size_t count, unsigned long long* words,
                        unsigned long long* places) {
  for (std::size_t k = 0; k < count; ++k) {
    unsigned long long row[kiv_stream_stream_words];
    kiv_stream_to_stream_words(streams[k], row);
    // One column per word and one row per stream: with 3 streams, word 2 of stream 1 lands at 2 *
    // 3 + 1 = 7.
    for (int w = 0; w < kiv_stream_stream_words; ++w) words[w * count + k] = row[w];
    kiv_stream_to_place_words(streams[k], row);
    for (int w = 0; w < kiv_stream_place_words; ++w) places[w * count + k] = row[w];
  }
}
