// The stream objects' native calls as the decoder's tests make them, and a
// stream's words as the class keeps them.
#pragma once

#include <cstdint>
#include <vector>

#include "front_support.h"
#include "kiv_stream_args.h"

inline argument u64(std::vector<std::uint64_t> elements) {
  return numeric(kiv_front_class::uint64_class, std::move(elements));
}

inline kiv_stream_decoded decode(const std::vector<argument>& arguments, int outputs = 2) {
  std::vector<kiv_front_value> values;
  for (const argument& a : arguments) values.push_back(a.value);
  return kiv_stream_decode(static_cast<int>(values.size()), outputs, values.data());
}

// The words and the place of a stream, as the class keeps them.
inline std::vector<std::uint64_t> words_of(const kiv_stream& stream) {
  std::vector<std::uint64_t> words(kiv_stream_stream_words);
  kiv_stream_to_stream_words(stream, reinterpret_cast<unsigned long long*>(words.data()));
  return words;
}

inline std::vector<std::uint64_t> place_of(const kiv_stream& stream) {
  std::vector<std::uint64_t> place(kiv_stream_place_words);
  kiv_stream_to_place_words(stream, reinterpret_cast<unsigned long long*>(place.data()));
  return place;
}
