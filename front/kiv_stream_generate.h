// A stream's draws: the values at its positions p, p + 1, ... in element
// order, from the engine's sequence fills. The stream itself is not
// moved: the runner (kiv_stream_run.h) advances its position once the
// result is made.
#pragma once

#include <cstddef>

#include "kiv_front_args.h"
#include "kiv_stream.h"
#include "kiv_stream_args.h"

// Uniform or normal values (`distribution`, kiv_engine.h) at the stream's
// positions: element i holds position p + i (normal values in pairs from p
// on, sine member first). Refusals as kiv_front_generate's.
template <typename T>
kiv_front_refusal kiv_stream_generate(const kiv_stream& stream, int distribution, std::size_t count, T* result,
                                      const kiv_front_stop& stop = {});

// randi: draw.count integers in [imin, imax] by rejection from the combined
// outputs; `consumed` receives the positions used, rejected ones included.
// Refused under `position` when the positions run out first.
template <typename I>
kiv_front_refusal kiv_stream_generate_integers(const kiv_stream& stream, const kiv_stream_draw& draw, I* result,
                                               unsigned long long& consumed, const kiv_front_stop& stop = {});

// randperm: draw.count of the integers 1 .. draw.n, as doubles, by the
// swaps of a Fisher-Yates shuffle: from a = 1 .. n, for i = 1 .. k, j is
// drawn from [i, n] by randi's rule (width n - i + 1, the next accepted
// position) and a(i) and a(j) are swapped; the result is a(1 .. k). Only
// the touched entries are kept when k is small beside n. `consumed`
// receives the positions used, rejected ones included; refused under
// `position` when they run out first.
kiv_front_refusal kiv_stream_generate_permutation(const kiv_stream& stream, const kiv_stream_draw& draw,
                                                  double* result, unsigned long long& consumed,
                                                  const kiv_front_stop& stop = {});
