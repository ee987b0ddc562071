#include "kiv_octave_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kiv_engine.h"
#include "kiv_octave_values.h"
#include "kiv_stream_args.h"
#include "kiv_stream_generate.h"

namespace {

const char function[] = "Kiv_stream";

octave_value uint64_row(const unsigned long long* words, int count) {
  uint64NDArray row(dim_vector(1, count));
  for (int k = 0; k < count; ++k) row(k) = octave_uint64(static_cast<std::uint64_t>(words[k]));
  return octave_value(row);
}

octave_value stream_words(const kiv_stream& stream) {
  unsigned long long words[kiv_stream_stream_words];
  kiv_stream_to_stream_words(stream, words);
  return uint64_row(words, kiv_stream_stream_words);
}

octave_value state_words(const kiv_stream& stream) {
  unsigned long long words[kiv_stream_state_words];
  kiv_stream_to_state(stream, words);
  return uint64_row(words, kiv_stream_state_words);
}

octave_value place_words(const kiv_stream& stream) {
  unsigned long long words[kiv_stream_place_words];
  kiv_stream_to_place_words(stream, words);
  return uint64_row(words, kiv_stream_place_words);
}

dim_vector dims_of(const kiv_stream_draw& draw) {
  dim_vector dims = dim_vector::alloc(static_cast<int>(draw.dims.size()));
  for (std::size_t k = 0; k < draw.dims.size(); ++k) dims(static_cast<int>(k)) = static_cast<octave_idx_type>(draw.dims[k]);
  dims.chop_trailing_singletons();
  return dims;
}

// The Octave array of element type T (double, float or octave_int<I>) over
// a filled buffer, as the Octave class A.
template <typename T, typename A>
octave_value owned(std::unique_ptr<T, kiv_octave_buffer_release<T>>& buffer, const kiv_stream_draw& draw) {
  return octave_value(A(Array<T>(buffer.release(), dims_of(draw))));
}

bool one_by_one(const kiv_stream_draw& draw) {
  return std::all_of(draw.dims.begin(), draw.dims.end(), [](unsigned long long size) { return size == 1; });
}

template <typename T, typename A>
octave_value draw_values(const kiv_stream& stream, int distribution, const kiv_stream_draw& draw) {
  kiv_octave_interrupt interrupt;
  if (one_by_one(draw)) {  // a scalar needs no array
    T value = 0;
    const kiv_front_refusal failure = kiv_stream_generate<T>(stream, distribution, 1, &value, interrupt.stop());
    if (failure.mnemonic != nullptr) interrupt.raise_failure(function, failure);
    return octave_value(value);
  }
  auto buffer = kiv_octave_result_buffer<T>(function, draw.count);
  const kiv_front_refusal failure =
      kiv_stream_generate<T>(stream, distribution, draw.count, buffer.get(), interrupt.stop());
  if (failure.mnemonic != nullptr) interrupt.raise_failure(function, failure);
  return owned<T, A>(buffer, draw);
}

// randi into element type T, which holds exactly one I.
template <typename T, typename I, typename A>
octave_value draw_integers(const kiv_stream& stream, const kiv_stream_draw& draw, unsigned long long& consumed) {
  static_assert(sizeof(T) == sizeof(I), "an Octave element holds exactly one plain value");
  auto buffer = kiv_octave_result_buffer<T>(function, draw.count);
  kiv_octave_interrupt interrupt;
  const kiv_front_refusal failure =
      kiv_stream_generate_integers<I>(stream, draw, reinterpret_cast<I*>(buffer.get()), consumed, interrupt.stop());
  if (failure.mnemonic != nullptr) interrupt.raise_failure(function, failure);
  return owned<T, A>(buffer, draw);
}

octave_value draw_integers(const kiv_stream& stream, const kiv_stream_draw& draw, unsigned long long& consumed) {
  using c = kiv_front_class;
  switch (draw.result_class) {
    case c::single_class: return draw_integers<float, float, FloatNDArray>(stream, draw, consumed);
    case c::int8_class: return draw_integers<octave_int8, std::int8_t, int8NDArray>(stream, draw, consumed);
    case c::uint8_class: return draw_integers<octave_uint8, std::uint8_t, uint8NDArray>(stream, draw, consumed);
    case c::int16_class: return draw_integers<octave_int16, std::int16_t, int16NDArray>(stream, draw, consumed);
    case c::uint16_class: return draw_integers<octave_uint16, std::uint16_t, uint16NDArray>(stream, draw, consumed);
    case c::int32_class: return draw_integers<octave_int32, std::int32_t, int32NDArray>(stream, draw, consumed);
    case c::uint32_class: return draw_integers<octave_uint32, std::uint32_t, uint32NDArray>(stream, draw, consumed);
    case c::int64_class: return draw_integers<octave_int64, std::int64_t, int64NDArray>(stream, draw, consumed);
    case c::uint64_class: return draw_integers<octave_uint64, std::uint64_t, uint64NDArray>(stream, draw, consumed);
    default: return draw_integers<double, double, NDArray>(stream, draw, consumed);
  }
}

// Kiv_stream.create's streams: their words and places as rows, and
// whether they go out in one cell.
octave_value_list streams_rows(const kiv_stream_decoded& decoded) {
  const auto count = static_cast<octave_idx_type>(decoded.streams.size());
  uint64NDArray words(dim_vector(count, kiv_stream_stream_words));
  uint64NDArray places(dim_vector(count, kiv_stream_place_words));
  kiv_stream_to_rows(decoded.streams.data(), decoded.streams.size(),
                     reinterpret_cast<unsigned long long*>(words.fortran_vec()),
                     reinterpret_cast<unsigned long long*>(places.fortran_vec()));
  return ovl(words, places, decoded.cell_output);
}

// An operation's name as the decoder reads text.
kiv_front_value operation_name(const char* name) {
  kiv_front_value value;
  value.value_class = kiv_front_class::char_class;
  value.class_name = "char";
  value.data = name;
  value.count = std::strlen(name);
  return value;
}

// Decodes and runs an operation whose inputs are described, the name first.
octave_value_list run(const kiv_front_value* values, int inputs, int nargout) {
  kiv_stream_decoded decoded = kiv_stream_decode(inputs, nargout, values);
  if (!decoded.accepted) kiv_octave_raise(function, decoded.refusal);

  kiv_stream& stream = decoded.stream;
  const kiv_stream_draw& draw = decoded.draw;
  octave_value result;
  switch (decoded.operation) {
    case kiv_stream_operation::rand:
    case kiv_stream_operation::randn: {
      const bool normal = decoded.operation == kiv_stream_operation::randn;
      if (draw.result_class == kiv_front_class::single_class) {
        result = draw_values<float, FloatNDArray>(
            stream, normal ? KIV_ENGINE_NORMAL : KIV_ENGINE_UNIFORM, draw);
      } else {
        result = draw_values<double, NDArray>(
            stream, normal ? KIV_ENGINE_NORMAL : KIV_ENGINE_UNIFORM, draw);
      }
      stream.position += kiv_stream_positions_needed(decoded.operation, draw.count);
      break;
    }
    case kiv_stream_operation::randi: {
      unsigned long long consumed = 0;
      result = draw_integers(stream, draw, consumed);
      stream.position += consumed;
      break;
    }
    case kiv_stream_operation::randperm: {
      unsigned long long consumed = 0;
      auto buffer = kiv_octave_result_buffer<double>(function, draw.count);
      kiv_octave_interrupt interrupt;
      const kiv_front_refusal failure =
          kiv_stream_generate_permutation(stream, draw, buffer.get(), consumed, interrupt.stop());
      if (failure.mnemonic != nullptr) interrupt.raise_failure(function, failure);
      result = owned<double, NDArray>(buffer, draw);
      stream.position += consumed;
      break;
    }
    case kiv_stream_operation::create:
    case kiv_stream_operation::reseed:
    case kiv_stream_operation::state: return ovl(stream_words(stream), place_words(stream));
    case kiv_stream_operation::streams: return streams_rows(decoded);
    case kiv_stream_operation::get_state: return ovl(state_words(stream));
    default: return ovl(place_words(stream));
  }
  return ovl(result, place_words(stream));
}

}  // namespace

octave_value_list kiv_octave_stream(const octave_value_list& args, int nargout) {
  if (args.length() == 0 || !args(0).is_string()) {
    return kiv_octave_stream("", nullptr, 0, nargout);  // refused: no operation named
  }
  const std::string operation = args(0).string_value();
  std::vector<const octave_value*> inputs;
  for (int k = 1; k < args.length(); ++k) inputs.push_back(&args(k));
  return kiv_octave_stream(operation.c_str(), inputs.data(), static_cast<int>(inputs.size()), nargout);
}

octave_value_list kiv_octave_stream(const char* operation, const octave_value* const* inputs, int count,
                                    int nargout) {
  std::vector<kiv_octave_described> described(static_cast<std::size_t>(count));
  std::vector<kiv_front_value> values = {operation_name(operation)};
  for (int k = 0; k < count; ++k) {
    kiv_octave_describe(*inputs[k], described[static_cast<std::size_t>(k)]);
    values.push_back(described[static_cast<std::size_t>(k)].value);
  }
  return run(values.data(), count + 1, nargout);
}
