// A stream operation run for a host: the operation that kiv_stream_decode
// read from the host's values, its draw made into the host's buffer, and the
// words that the host's object keeps afterwards. The draw's advance of the
// position and every refusal live here, so that a host only describes its
// values, allocates its arrays and raises refusals.
#pragma once

#include "kiv_front_args.h"
#include "kiv_stream.h"
#include "kiv_stream_args.h"

// Where a draw's result goes: draw.count elements of draw.result_class
// (randperm: doubles), in element order. Given as `data`, or, when
// `allocate` is set, asked of it once the operation has been accepted and
// before anything is drawn; a null answer for a draw of any values is
// refused under `outOfMemory`. `allocate` may also keep an array of its own
// for the host. Nothing is asked of either for an operation that draws
// nothing.
struct kiv_stream_buffer {
  void* data = nullptr;
  void* (*allocate)(void* context, const kiv_stream_draw& draw) = nullptr;
  void* context = nullptr;
};

// A uint64 row of words that the operation returns.
struct kiv_stream_row {
  int count = 0;
  unsigned long long words[kiv_stream_stream_words] = {};
};

// The operation's outputs in the order of the native function's
// (kiv_stream_args.h): a draw's result first when `drawn` (in the buffer, at
// `result`), then `rows` rows of words. A refusal (non-null mnemonic) returns
// no outputs: the host raises it, and its object keeps the words it had.
struct kiv_stream_outcome {
  kiv_front_refusal refusal;
  bool drawn = false;
  void* result = nullptr;
  int rows = 0;
  kiv_stream_row row[2];
};

// Runs `decoded` (refused as it is unless accepted). A draw fills the buffer
// and moves the position on by the positions it used, rejected ones
// included; `stop` is asked between pieces of the draw, which is refused
// under `interrupted` if it says stop. Nothing is left allocated by the
// runner either way.
kiv_stream_outcome kiv_stream_run(const kiv_stream_decoded& decoded, const kiv_stream_buffer& buffer,
                                  const kiv_front_stop& stop = {});
