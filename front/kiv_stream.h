// A stream of L'Ecuyer's streams-and-substreams design over the one
// MRG32k3a sequence: stream k starts (k - 1) * 2^127 steps after the seeds,
// substream j of it (j - 1) * 2^76 steps after the stream's start, and the
// stream's position p counts the steps taken inside the substream. Plain
// host arithmetic, shared by every front.
#pragma once

#include <cstddef>

// The public state, version 2: the version, seed1 (3 words), seed2 (3), the
// stream index, the substream, the position, then a check word, the 64-bit
// FNV-1a hash of the first 10 words as 80 little-endian bytes, so that an
// edited or damaged State is refused. Version 1 is the first 10 words alone.
constexpr unsigned long long kiv_stream_state_version = 2;
constexpr int kiv_stream_state_words = 11;
constexpr unsigned long long kiv_stream_state_version_1 = 1;
constexpr int kiv_stream_state_words_1 = 10;
// What a stream object keeps, in two parts, never saved: the object's
// words' own version is 2. Its stream: the version, the seeds and the
// stream index, then the stream's start state (6 words), so that moving to a
// substream needs no long jump, then its one seed (kiv_stream_no_seed for
// none) and its NumStreams. Its place: the substream and the position, the
// part that moves (a substream's start is 51 jumps at most from the
// stream's start, made for each draw).
constexpr int kiv_stream_stream_words = 16;
constexpr unsigned long long kiv_stream_no_seed = ~0ull;
constexpr int kiv_stream_place_words = 2;
constexpr unsigned long long kiv_stream_last_index = 1ull << 63;
constexpr unsigned long long kiv_stream_last_seed = 0xffffffffull;  // one seed, and each seed word: 0 to 2^32 - 1
constexpr unsigned long long kiv_stream_last_substream = 1ull << 51;

struct kiv_stream_state_vector {
  unsigned int v1[3] = {0, 0, 0};
  unsigned int v2[3] = {0, 0, 0};
};

struct kiv_stream {
  kiv_stream_state_vector seeds;  // reduced modulo each component's modulus
  // Whether the stream reads a Seed: made from one seed, or from a State
  // whose seeds are one seed's words. The seed itself is recovered from the
  // words (kiv_stream_seed_of), never kept beside them.
  bool one_seed = false;
  unsigned long long index = 1;
  // NumStreams: the number of streams of the family that create made it
  // in; for any other stream its index, the least count that holds it.
  unsigned long long count = 1;
  unsigned long long substream = 1;
  unsigned long long position = 0;
  kiv_stream_state_vector stream_start;
  kiv_stream_state_vector substream_start;
};

// One seed's words, for both components: h = the 32-bit finalizer of
// MurmurHash3 applied to seed, then [floor (h / 2^16), h mod 2^16, 12345].
// The finalizer is one-to-one on 32-bit words and mixes them, so that no two
// seeds share words, nearby seeds do not give nearby words, and the words lie
// below both moduli with a third word that is never zero.
void kiv_stream_seed_words(unsigned int seed, kiv_stream_state_vector& seeds);
// The seed whose words `seeds` are, through the inverse of that map, if any.
bool kiv_stream_seed_of(const kiv_stream_state_vector& seeds, unsigned int& seed);

// Words below their moduli, by reduction.
void kiv_stream_reduce(kiv_stream_state_vector& seeds);
// Whether one component's three words are all zero (after reduction).
bool kiv_stream_degenerate(const kiv_stream_state_vector& seeds);

// Sets stream_start and substream_start from seeds, index and substream,
// and moves to position 0. Indices must lie in their ranges.
void kiv_stream_start(kiv_stream& stream);
// Moves to position 0 of substream j of the same stream.
void kiv_stream_move_to_substream(kiv_stream& stream, unsigned long long substream);

constexpr unsigned long long kiv_stream_words_version = 2;

// The 64-bit FNV-1a hash of `count` bytes.
unsigned long long kiv_stream_fnv1a(const unsigned char* bytes, std::size_t count);
// The check word of a State's first 10 words.
unsigned long long kiv_stream_check_word(const unsigned long long* words);

void kiv_stream_to_state(const kiv_stream& stream, unsigned long long* words);  // kiv_stream_state_words
void kiv_stream_to_stream_words(const kiv_stream& stream, unsigned long long* words);  // kiv_stream_stream_words
void kiv_stream_to_place_words(const kiv_stream& stream, unsigned long long* words);   // kiv_stream_place_words
// The words and places of `count` streams as the rows of two column-major
// matrices, count-by-kiv_stream_stream_words and count-by-kiv_stream_place_words
// (one matrix when `places` follows `words`).
void kiv_stream_to_rows(const kiv_stream* streams, std::size_t count, unsigned long long* words,
                        unsigned long long* places);
