// libFuzzer target: any arguments of the stream objects' native function
// are decoded without reading past an argument's data, and every accepted
// call obeys the rules.
#include "fuzzed_values.h"
#include "kiv_stream_args.h"

namespace {

constexpr int most_inputs = 8;
constexpr unsigned long long last_position = ~0ull;

// The words and place of a real stream, with a fuzzed position, so that the
// draws' own checks are reached.
void kept_stream(fuzzed_value& words, fuzzed_value& place, input_bytes& in) {
  kiv_stream stream;
  stream.seeds = {{1, 2, 3}, {4, 5, 6}};
  // One added to a byte keeps the index and the substream in 1 to 256, so neither is ever zero.
  stream.index = 1 + in.byte();
  stream.substream = 1 + in.byte();
  kiv_stream_start(stream);
  // Set after the start, so that the fuzzed value is the one encoded below. An odd byte puts the
  // position within 255 of the last one, where a draw can run out of positions: a next byte of 10
  // leaves exactly 10. An even byte takes any 64-bit value.
  stream.position = in.byte() % 2 ? last_position - in.byte() : in.raw<unsigned long long>();
  for (fuzzed_value* v : {&words, &place}) {
    const int count = v == &words ? kiv_stream_stream_words : kiv_stream_place_words;
    // Sized to exactly the words written, so that a read past them leaves the allocation. The
    // storage owns the words and the value only points at them, so it must outlive the decoding.
    v->storage.reset(new unsigned char[count * sizeof(unsigned long long)]);
    auto* data = reinterpret_cast<unsigned long long*>(v->storage.get());
    if (v == &words) kiv_stream_to_stream_words(stream, data);
    else kiv_stream_to_place_words(stream, data);
    v->value = {kiv_front_class::uint64_class, "uint64", false, false, static_cast<std::size_t>(count), data};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input_bytes in{data, size};
  const int inputs = in.byte() % (most_inputs + 1);
  const int outputs = in.byte() % 4;
  const bool real_stream = in.byte() % 2 == 0;
  fuzzed_value values[most_inputs];
  kiv_front_value described[most_inputs];
  for (int k = 0; k < inputs; ++k) {
    // The two values fill slots 1 and 2 together: slot 1 is described here, slot 2 by the shared
    // line below after the extra step. With two inputs slot 2 is still written, within the array,
    // but the decoder is told of only two.
    if (real_stream && k == 1) {
      kept_stream(values[1], values[2], in);
      ++k;
      described[1] = values[1].value;
    } else {
      describe(values[k], in, 16);
    }
    described[k] = values[k].value;
  }

  const kiv_stream_decoded decoded = kiv_stream_decode(inputs, outputs, described);
  if (!decoded.accepted) {
    check(decoded.refusal.mnemonic != nullptr && *decoded.refusal.mnemonic != '\0' && !decoded.refusal.message.empty());
    return 0;
  }
  const kiv_stream& stream = decoded.stream;
  const kiv_stream_operation operation = decoded.operation;
  for (const kiv_stream& made : decoded.streams) {  // create's streams: each a usable stream of its family
    check(made.index >= 1 && made.index <= made.count && made.count <= kiv_stream_last_index);
    check(made.substream == 1 && made.position == 0 && made.one_seed);
    check(!kiv_stream_degenerate(made.seeds) && !kiv_stream_degenerate(made.substream_start));
  }
  check(decoded.streams.empty() || operation == kiv_stream_operation::streams);
  check(stream.substream >= 1 && stream.substream <= kiv_stream_last_substream);
  if (operation == kiv_stream_operation::substream || operation == kiv_stream_operation::position) {
    return 0;  // a place only
  }
  check(stream.index >= 1 && stream.index <= kiv_stream_last_index);
  check(!kiv_stream_degenerate(stream.seeds) && !kiv_stream_degenerate(stream.substream_start));
  check(stream.index <= stream.count && stream.count <= kiv_stream_last_index);
  unsigned int seed = 0;
  // One seed is claimed only if it can be recovered from the six words; the recovered value itself
  // is not compared.
  check(!stream.one_seed || kiv_stream_seed_of(stream.seeds, seed));
  if (operation == kiv_stream_operation::create || operation == kiv_stream_operation::state ||
      operation == kiv_stream_operation::reseed || operation == kiv_stream_operation::streams) {
    return 0;
  }
  const kiv_stream_draw& draw = decoded.draw;
  check(draw.dims.size() >= 2);
  unsigned long long count = 1;
  // A zero extent makes the product zero for good: 3, 0, 5 gives 3, 0, 0.
  for (const unsigned long long d : draw.dims) count = d == 0 || count == 0 ? 0 : count * d;
  check(count == draw.count);
  check(draw.count <= std::numeric_limits<std::size_t>::max() / sizeof(double));
  // Compared with what is left, since adding the need to the position could wrap past 2^64 and
  // pass.
  check(kiv_stream_positions_needed(operation, draw.count) <= last_position - stream.position);
  check(draw.width >= 1 && draw.width <= 4294967087ull);
  return 0;
}
