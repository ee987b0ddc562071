// The native half of the class Kiv_stream as a MEX function: every
// operation that reads or moves a stream's words, and its draws.
#include <cstdint>
#include <string>
#include <vector>

#include "kiv_engine.h"
#include "kiv_mex_values.h"
#include "kiv_stream_args.h"
#include "kiv_stream_generate.h"

namespace {

const char function[] = "Kiv_stream";

mxArray* uint64_row(const unsigned long long* words, int count) {
  mxArray* row = mxCreateNumericMatrix(1, static_cast<mwSize>(count), mxUINT64_CLASS, mxREAL);
  auto* data = static_cast<std::uint64_t*>(mxGetData(row));
  for (int k = 0; k < count; ++k) data[k] = words[k];
  return row;
}

mxArray* stream_words(const kiv_stream& stream) {
  unsigned long long words[kiv_stream_stream_words];
  kiv_stream_to_stream_words(stream, words);
  return uint64_row(words, kiv_stream_stream_words);
}

mxArray* state_words(const kiv_stream& stream) {
  unsigned long long words[kiv_stream_state_words];
  kiv_stream_to_state(stream, words);
  return uint64_row(words, kiv_stream_state_words);
}

mxArray* place_words(const kiv_stream& stream) {
  unsigned long long words[kiv_stream_place_words];
  kiv_stream_to_place_words(stream, words);
  return uint64_row(words, kiv_stream_place_words);
}

mxClassID class_id(kiv_front_class value_class) {
  using c = kiv_front_class;
  switch (value_class) {
    case c::single_class: return mxSINGLE_CLASS;
    case c::int8_class: return mxINT8_CLASS;
    case c::uint8_class: return mxUINT8_CLASS;
    case c::int16_class: return mxINT16_CLASS;
    case c::uint16_class: return mxUINT16_CLASS;
    case c::int32_class: return mxINT32_CLASS;
    case c::uint32_class: return mxUINT32_CLASS;
    case c::int64_class: return mxINT64_CLASS;
    case c::uint64_class: return mxUINT64_CLASS;
    default: return mxDOUBLE_CLASS;
  }
}

// The result, not zeroed: every element is written.
mxArray* result_array(const kiv_stream_draw& draw) {
  std::vector<mwSize> dims(draw.dims.begin(), draw.dims.end());
  return mxCreateUninitNumericArray(dims.size(), dims.data(), class_id(draw.result_class), mxREAL);
}

template <typename I>
kiv_front_refusal integers(const kiv_stream& stream, const kiv_stream_draw& draw, mxArray* result,
                           unsigned long long& consumed) {
  return kiv_stream_generate_integers<I>(stream, draw, static_cast<I*>(mxGetData(result)), consumed);
}

kiv_front_refusal draw_integers(const kiv_stream& stream, const kiv_stream_draw& draw, mxArray* result,
                                unsigned long long& consumed) {
  using c = kiv_front_class;
  switch (draw.result_class) {
    case c::single_class: return integers<float>(stream, draw, result, consumed);
    case c::int8_class: return integers<std::int8_t>(stream, draw, result, consumed);
    case c::uint8_class: return integers<std::uint8_t>(stream, draw, result, consumed);
    case c::int16_class: return integers<std::int16_t>(stream, draw, result, consumed);
    case c::uint16_class: return integers<std::uint16_t>(stream, draw, result, consumed);
    case c::int32_class: return integers<std::int32_t>(stream, draw, result, consumed);
    case c::uint32_class: return integers<std::uint32_t>(stream, draw, result, consumed);
    case c::int64_class: return integers<std::int64_t>(stream, draw, result, consumed);
    case c::uint64_class: return integers<std::uint64_t>(stream, draw, result, consumed);
    default: return integers<double>(stream, draw, result, consumed);
  }
}

kiv_front_refusal draw_values(const kiv_stream& stream, kiv_stream_operation operation, const kiv_stream_draw& draw,
                              mxArray* result) {
  const bool normal = operation == kiv_stream_operation::randn;
  if (draw.result_class == kiv_front_class::single_class) {
    return kiv_stream_generate<float>(stream, normal ? KIV_ENGINE_NORMAL : KIV_ENGINE_UNIFORM,
                                      draw.count, static_cast<float*>(mxGetData(result)));
  }
  return kiv_stream_generate<double>(stream, normal ? KIV_ENGINE_NORMAL : KIV_ENGINE_UNIFORM,
                                     draw.count, static_cast<double*>(mxGetData(result)));
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  kiv_mex_release_kept_at_clear();
  std::vector<double> scalars(static_cast<std::size_t>(nrhs));
  std::vector<std::string> texts(static_cast<std::size_t>(nrhs));  // sized once: the values point into them
  std::vector<kiv_front_value> values(static_cast<std::size_t>(nrhs));
  for (int k = 0; k < nrhs; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    values[i] = kiv_mex_describe(nrhs, prhs, k, scalars[i], &texts[i]);
  }
  kiv_stream_decoded decoded = kiv_stream_decode(nrhs, nlhs, values.data());
  if (!decoded.accepted) {
    kiv_mex_raise(function, decoded.refusal);
    return;
  }
  kiv_stream& stream = decoded.stream;
  const kiv_stream_draw& draw = decoded.draw;
  const kiv_stream_operation operation = decoded.operation;
  if (operation == kiv_stream_operation::streams) {  // Kiv_stream.create: rows of words and places
    const std::size_t count = decoded.streams.size();
    plhs[0] = mxCreateNumericMatrix(count, kiv_stream_stream_words, mxUINT64_CLASS, mxREAL);
    mxArray* places = mxCreateNumericMatrix(count, kiv_stream_place_words, mxUINT64_CLASS, mxREAL);
    kiv_stream_to_rows(decoded.streams.data(), count, static_cast<unsigned long long*>(mxGetData(plhs[0])),
                       static_cast<unsigned long long*>(mxGetData(places)));
    if (nlhs > 1) plhs[1] = places;
    else mxDestroyArray(places);
    if (nlhs > 2) plhs[2] = mxCreateLogicalScalar(decoded.cell_output);
    return;
  }
  if (operation == kiv_stream_operation::create || operation == kiv_stream_operation::state ||
      operation == kiv_stream_operation::reseed) {
    plhs[0] = stream_words(stream);
    if (nlhs > 1) plhs[1] = place_words(stream);
    return;
  }
  if (operation == kiv_stream_operation::get_state) {
    plhs[0] = state_words(stream);
    return;
  }
  if (operation == kiv_stream_operation::substream || operation == kiv_stream_operation::position) {
    plhs[0] = place_words(stream);
    return;
  }
  mxArray* result = result_array(draw);
  unsigned long long consumed = kiv_stream_positions_needed(operation, draw.count);
  kiv_front_refusal failure;
  if (operation == kiv_stream_operation::randi) {
    failure = draw_integers(stream, draw, result, consumed);
  } else if (operation == kiv_stream_operation::randperm) {
    failure = kiv_stream_generate_permutation(stream, draw, static_cast<double*>(mxGetData(result)), consumed);
  } else {
    failure = draw_values(stream, operation, draw, result);
  }
  if (failure.mnemonic != nullptr) {
    mxDestroyArray(result);
    kiv_mex_raise(function, failure);
    return;
  }
  stream.position += consumed;
  plhs[0] = result;
  if (nlhs > 1) plhs[1] = place_words(stream);
}
