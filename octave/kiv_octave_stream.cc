/*
 * Runs the operations of a stream for Octave. Both public entry points end in the one that takes a
 * name and input pointers; it describes the inputs and passes them to run, which decodes them and
 * picks the C++ element type from the decoded result class. run_into then executes the operation,
 * with octave_result supplying the memory when the runner asks for it, and lists the outputs.
 * Descriptions and result storage live on the callers' stack frames until the run is over.
 */
#include "kiv_octave_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kiv_octave_values.h"
#include "kiv_stream_args.h"
#include "kiv_stream_run.h"

namespace {

const char function[] = "Kiv_stream";

octave_value uint64_row(const kiv_stream_row& row) {
  uint64NDArray values(dim_vector(1, row.count));
  for (int k = 0; k < row.count; ++k) values(k) = octave_uint64(static_cast<std::uint64_t>(row.words[k]));
  return octave_value(values);
}

// Trailing dimensions of size one are dropped as Octave does for its own arrays: sizes 4, 3, 1, 1
// give a 4-by-3 result.
dim_vector dims_of(const kiv_stream_draw& draw) {
  dim_vector dims = dim_vector::alloc(static_cast<int>(draw.dims.size()));
  for (std::size_t k = 0; k < draw.dims.size(); ++k) dims(static_cast<int>(k)) = static_cast<octave_idx_type>(draw.dims[k]);
  dims.chop_trailing_singletons();
  return dims;
}

// A size of zero makes this false, so an empty result takes the array path and keeps its
// dimensions.
bool one_by_one(const kiv_stream_draw& draw) {
  return std::all_of(draw.dims.begin(), draw.dims.end(), [](unsigned long long size) { return size == 1; });
}

// A draw's result of element type T (double, float or octave_int<I>, which
// holds exactly one plain value) as the Octave class A: a scalar needs no
// array; any other size is a buffer from Array's own allocator, which
// becomes the array without a copy.
template <typename T, typename A>
class octave_result {
 public:
  // Static so that it fits the runner's plain function pointer; self has to be the octave_result
  // of the same T and A. For a scalar the address returned lies inside the object, which therefore
  // must stay in place until value() has been called.
  static void* allocate(void* self, const kiv_stream_draw& draw) {
    auto& result = *static_cast<octave_result*>(self);
    result.scalar_only_ = one_by_one(draw);
    if (result.scalar_only_) return &result.scalar_;
    try {
      // The deleter carries the element count because an allocator needs it again to deallocate.
      result.buffer_ = buffer(kiv_octave_allocator<T>().allocate(draw.count), kiv_octave_buffer_release<T>{draw.count});
    } catch (const std::bad_alloc&) {
      return nullptr;  // refused by the runner
    }
    return result.buffer_.get();
  }
  // To be called once, after a successful draw: release() gives the buffer to the Array and leaves
  // this object without one. If the draw fails instead, the destructor frees the buffer.
  octave_value value(const kiv_stream_draw& draw) {
    if (scalar_only_) return octave_value(scalar_);
    return octave_value(A(Array<T>(buffer_.release(), dims_of(draw))));
  }

 private:
  using buffer = std::unique_ptr<T, kiv_octave_buffer_release<T>>;
  bool scalar_only_ = false;
  T scalar_ = T();
  buffer buffer_{nullptr, kiv_octave_buffer_release<T>{0}};
};

// Runs the operation with a draw's result of element type T as the class A.
template <typename T, typename A>
octave_value_list run_into(const kiv_stream_decoded& decoded) {
  octave_result<T, A> result;
  kiv_octave_interrupt interrupt;
  const kiv_stream_outcome outcome =
      kiv_stream_run(decoded, {nullptr, &octave_result<T, A>::allocate, &result}, interrupt.stop());
  // raise_failure leaves by an exception, so the code below sees only successful outcomes, and
  // unwinding destroys result with its buffer.
  if (outcome.refusal.mnemonic != nullptr) interrupt.raise_failure(function, outcome.refusal);
  const int drawn = outcome.drawn ? 1 : 0;
  // The drawn values come first and the rows follow: a draw with one row gives two outputs, values
  // at 0 and row at 1, which is where kiv_octave_stream_method expects the new place. Without a
  // draw the rows start at 0.
  octave_value_list outputs(drawn + outcome.rows);
  if (outcome.drawn) outputs(0) = result.value(decoded.draw);
  for (int k = 0; k < outcome.rows; ++k) outputs(drawn + k) = uint64_row(outcome.row[k]);
  return outputs;
}

// An operation's name as the decoder reads text.
kiv_front_value operation_name(const char* name) {
  kiv_front_value value;
  value.value_class = kiv_front_class::char_class;
  value.class_name = "char";
  // Points at the caller's characters without copying, so the name has to outlive the decoding.
  value.data = name;
  value.count = std::strlen(name);
  return value;
}

// Decodes and runs an operation whose inputs are described, the name first.
octave_value_list run(const kiv_front_value* values, int inputs, int nargout) {
  const kiv_stream_decoded decoded = kiv_stream_decode(inputs, nargout, values);
  if (!decoded.accepted) kiv_octave_raise(function, decoded.refusal);
  using c = kiv_front_class;
  switch (decoded.draw.result_class) {
    case c::single_class: return run_into<float, FloatNDArray>(decoded);
    case c::int8_class: return run_into<octave_int8, int8NDArray>(decoded);
    case c::uint8_class: return run_into<octave_uint8, uint8NDArray>(decoded);
    case c::int16_class: return run_into<octave_int16, int16NDArray>(decoded);
    case c::uint16_class: return run_into<octave_uint16, uint16NDArray>(decoded);
    case c::int32_class: return run_into<octave_int32, int32NDArray>(decoded);
    case c::uint32_class: return run_into<octave_uint32, uint32NDArray>(decoded);
    case c::int64_class: return run_into<octave_int64, int64NDArray>(decoded);
    case c::uint64_class: return run_into<octave_uint64, uint64NDArray>(decoded);
    // Takes double results and any class not listed above.
    default: return run_into<double, NDArray>(decoded);
  }
}

}  // namespace

octave_value_list kiv_octave_stream(const octave_value_list& args, int nargout) {
  if (args.length() == 0 || !args(0).is_string()) {
    return kiv_octave_stream("", nullptr, 0, nargout);  // refused: no operation named
  }
  const std::string operation = args(0).string_value();
  std::vector<const octave_value*> inputs;
  // Only addresses are collected; they stay valid because args outlives the call below.
  for (int k = 1; k < args.length(); ++k) inputs.push_back(&args(k));
  return kiv_octave_stream(operation.c_str(), inputs.data(), static_cast<int>(inputs.size()), nargout);
}

octave_value_list kiv_octave_stream(const char* operation, const octave_value* const* inputs, int count,
                                    int nargout) {
  // Sized once, before any element is described, so the elements do not move while values refers
  // to them.
  std::vector<kiv_octave_described> described(static_cast<std::size_t>(count));
  std::vector<kiv_front_value> values = {operation_name(operation)};
  for (int k = 0; k < count; ++k) {
    kiv_octave_describe(*inputs[k], described[static_cast<std::size_t>(k)]);
    values.push_back(described[static_cast<std::size_t>(k)].value);
  }
  // The name occupies slot 0, hence the extra one: three inputs reach the decoder as four values.
  return run(values.data(), count + 1, nargout);
}
