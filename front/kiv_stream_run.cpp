/*
 * Turns a decoded stream operation into an outcome: a refusal, or a draw in the caller's buffer
 * followed by rows of words. A refused decode is passed straight through. For a draw, the buffer
 * is obtained first, the fill is dispatched on operation and result class, and the position moves
 * on only if the fill was not refused. The rows are written last, so they describe the stream as
 * the operation leaves it.
 */
#include "kiv_stream_run.h"

#include <cstdint>

#include "kiv_engine.h"
#include "kiv_stream_generate.h"

namespace {

bool is_draw(kiv_stream_operation operation) {
  using o = kiv_stream_operation;
  return operation == o::rand || operation == o::randn || operation == o::randi || operation == o::randperm;
}

// Used only to size the out-of-memory message, so it must agree with the element types that fill
// writes: 1000 values of int16 are reported as 2000 bytes.
std::size_t element_bytes(const kiv_stream_decoded& decoded) {
  using c = kiv_front_class;
  // A permutation is written as doubles whatever result_class says, so this test comes before the
  // switch.
  if (decoded.operation == kiv_stream_operation::randperm) return sizeof(double);
  switch (decoded.draw.result_class) {
    case c::single_class: return sizeof(float);
    case c::int8_class:
    case c::uint8_class: return 1;
    case c::int16_class:
    case c::uint16_class: return 2;
    case c::int32_class:
    case c::uint32_class: return 4;
    // Doubles and both 64-bit integer classes.
    default: return 8;
  }
}

template <typename I>
kiv_front_refusal integers(const kiv_stream& stream, const kiv_stream_draw& draw, void* result,
                           unsigned long long& consumed, const kiv_front_stop& stop) {
  return kiv_stream_generate_integers<I>(stream, draw, static_cast<I*>(result), consumed, stop);
}

// Fills `result` with the draw and sets `consumed` to the positions it used.
kiv_front_refusal fill(const kiv_stream_decoded& decoded, void* result, unsigned long long& consumed,
                       const kiv_front_stop& stop) {
  using c = kiv_front_class;
  const kiv_stream& stream = decoded.stream;
  const kiv_stream_draw& draw = decoded.draw;
  // The casts below trust that the buffer was made for result_class; a mismatch would write
  // elements of the wrong width.
  switch (decoded.operation) {
    case kiv_stream_operation::randi:
      switch (draw.result_class) {
        case c::single_class: return integers<float>(stream, draw, result, consumed, stop);
        case c::int8_class: return integers<std::int8_t>(stream, draw, result, consumed, stop);
        case c::uint8_class: return integers<std::uint8_t>(stream, draw, result, consumed, stop);
        case c::int16_class: return integers<std::int16_t>(stream, draw, result, consumed, stop);
        case c::uint16_class: return integers<std::uint16_t>(stream, draw, result, consumed, stop);
        case c::int32_class: return integers<std::int32_t>(stream, draw, result, consumed, stop);
        case c::uint32_class: return integers<std::uint32_t>(stream, draw, result, consumed, stop);
        case c::int64_class: return integers<std::int64_t>(stream, draw, result, consumed, stop);
        case c::uint64_class: return integers<std::uint64_t>(stream, draw, result, consumed, stop);
        default: return integers<double>(stream, draw, result, consumed, stop);
      }
    case kiv_stream_operation::randperm:
      return kiv_stream_generate_permutation(stream, draw, static_cast<double*>(result), consumed, stop);
    // Reached by rand and randn, since the caller sends only draws here.
    default: {
      const int distribution =
          decoded.operation == kiv_stream_operation::randn ? KIV_ENGINE_NORMAL : KIV_ENGINE_UNIFORM;
      // Here the positions follow from the operation and count alone, so they are known before
      // generating; the integer and permutation generators report their own through the reference.
      consumed = kiv_stream_positions_needed(decoded.operation, draw.count);
      if (draw.result_class == c::single_class) {
        return kiv_stream_generate<float>(stream, distribution, draw.count, static_cast<float*>(result), stop);
      }
      return kiv_stream_generate<double>(stream, distribution, draw.count, static_cast<double*>(result), stop);
    }
  }
}

void add_row(kiv_stream_outcome& outcome, void (*to_words)(const kiv_stream&, unsigned long long*), int count,
             const kiv_stream& stream) {
  // The outcome has room for two rows and nothing here checks it; no path through kiv_stream_run
  // adds more than two.
  kiv_stream_row& row = outcome.row[outcome.rows++];
  row.count = count;
  to_words(stream, row.words);
}

}  // namespace

kiv_stream_outcome kiv_stream_run(const kiv_stream_decoded& decoded, const kiv_stream_buffer& buffer,
                                  const kiv_front_stop& stop) {
  using o = kiv_stream_operation;
  kiv_stream_outcome outcome;
  if (!decoded.accepted) {
    outcome.refusal = decoded.refusal;
    return outcome;
  }
  // A copy to advance: fill still reads decoded.stream, so the draw starts at the old position
  // while the rows come from the moved one.
  kiv_stream stream = decoded.stream;
  if (is_draw(decoded.operation)) {
    const std::size_t count = decoded.draw.count;
    void* result = buffer.allocate != nullptr ? buffer.allocate(buffer.context, decoded.draw) : buffer.data;
    // Null is accepted for an empty draw, which goes on to return its row like any other.
    if (result == nullptr && count != 0) {
      outcome.refusal = {"outOfMemory",
                         kiv_front_out_of_memory_message(count * element_bytes(decoded), "for the result")};
      return outcome;
    }
    unsigned long long consumed = 0;
    outcome.refusal = fill(decoded, result, consumed, stop);
    // Leaving here keeps drawn false and rows at 0, even if consumed was already set.
    if (outcome.refusal.mnemonic != nullptr) return outcome;
    stream.position += consumed;
    outcome.drawn = true;
    outcome.result = result;
  } else if (decoded.operation == o::create || decoded.operation == o::state) {
    // These two operations return two rows: the stream words here, then the place words added at
    // the end.
    add_row(outcome, kiv_stream_to_stream_words, kiv_stream_stream_words, stream);
  } else if (decoded.operation == o::get_state) {
    add_row(outcome, kiv_stream_to_state, kiv_stream_state_words, stream);
    // Returns early because the state is this operation's only row.
    return outcome;
  }
  // After a draw this row holds the advanced position, from which the next draw continues.
  add_row(outcome, kiv_stream_to_place_words, kiv_stream_place_words, stream);
  return outcome;
}
