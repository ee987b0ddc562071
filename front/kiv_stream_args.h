// The arguments of the stream objects' native function, decoded once for
// every front. The class Kiv_stream calls it as
//   [words, place] = f ("create", args...)   the constructor's own inputs
//   [rows, cell] = f ("streams", nargout, args...)   Kiv_stream.create: a
//       uint64 row of words and place for each stream made (the draw's
//       result, filled by the runner), and whether they go out in one cell
//   [words, place] = f ("reseed", words, place, seed)   reset (s, seed)
//   [words, place] = f ("state", state)      a State row of any stream
//   state = f ("get_state", words, place)    the stream's State row
//   place = f ("substream", j)
//   place = f ("position", place, p)
//   [Y, place] = f ("rand" | "randn", words, place, sizes..., class...)
//   [Y, place] = f ("randi", words, place, range, sizes..., class...)
//   [Y, place] = f ("randperm", words, place, n[, k])
//   f ("misplaced", method)    refuses a method called with no stream first
// where `words` and `place` are the two uint64 rows that the object keeps
// (kiv_stream_stream_words and kiv_stream_place_words of them).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kiv_front_args.h"
#include "kiv_stream.h"

enum class kiv_stream_operation {
  create,
  streams,
  reseed,
  state,
  get_state,
  substream,
  position,
  rand,
  randn,
  randi,
  randperm,
  misplaced
};

// A draw: the result's shape and class, and for randi the range.
struct kiv_stream_draw {
  std::vector<unsigned long long> dims;
  std::size_t count = 0;
  kiv_front_class result_class = kiv_front_class::double_class;
  // randi: imin as a 64-bit two's-complement pattern, and the range's width
  // imax - imin + 1 (at most m1).
  unsigned long long low_bits = 1;
  unsigned long long width = 1;
  // randperm: the integers 1 .. n, of which `count` are drawn.
  unsigned long long n = 0;
};

struct kiv_stream_decoded {
  bool accepted = false;
  kiv_front_refusal refusal;
  kiv_stream_operation operation = kiv_stream_operation::create;
  kiv_stream stream;  // after the operation, for all but the draws
  kiv_stream_draw draw;
  // "streams": the streams made, in order, and whether in one cell; `draw`
  // is then the uint64 matrix of their rows (kiv_stream_to_rows).
  std::vector<kiv_stream> streams;
  bool cell_output = false;
};

// `args` holds `inputs` values, the operation's name first. Messages do not
// name the function: the host puts its name in front.
kiv_stream_decoded kiv_stream_decode(int inputs, int outputs, const kiv_front_value* args);

// Positions a draw of `count` values uses before randi's and randperm's
// rejections: one a value, normal values in whole pairs.
unsigned long long kiv_stream_positions_needed(kiv_stream_operation operation, std::size_t count);
