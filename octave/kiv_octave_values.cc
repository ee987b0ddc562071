#include "kiv_octave_values.h"

#include <cstdint>

#include <octave/ov-base-mat.h>

#include "kiv_engine.h"

// octave_int<I> holds exactly one I, so the decoder reads its data as plain integers.
static_assert(sizeof(octave_int64) == sizeof(std::int64_t) && sizeof(octave_uint8) == sizeof(std::uint8_t),
              "Octave's integers are plain integers in memory");

namespace {

// A full matrix of the class shares its data with the argument, which
// outlives the call; a value that Octave converts (a scalar, a range, a
// diagonal matrix, ...) is kept until then.
template <typename A>
void keep_data(const octave_value& argument, const A& array, kiv_octave_described& described) {
  if (dynamic_cast<const octave_base_matrix<A>*>(argument.internal_rep()) != nullptr) {
    described.value.data = array.data();
    return;
  }
  auto kept = std::make_shared<A>(array);
  described.value.data = kept->data();
  described.kept = std::move(kept);
}

// The stream class's native methods stay loaded until Octave ends, and the
// engine with them (kiv_octave_stream_method.h): what the engine keeps
// between fills goes instead whenever one of the front's files is unloaded
// (clear functions, clear all), as it went with the engine before.
struct release_kept_at_unload {
  ~release_kept_at_unload() { kiv_engine_release(); }
} release_kept;

}  // namespace

void kiv_octave_describe(const octave_value_list& args, int index, kiv_octave_described& described) {
  if (index < args.length()) kiv_octave_describe(args(index), described);
}

void kiv_octave_describe(const octave_value& argument, kiv_octave_described& described) {
  kiv_front_value& value = described.value;
  described.class_name = argument.class_name();
  value.class_name = described.class_name.c_str();
  value.complex = argument.iscomplex();
  value.sparse = argument.issparse();
  value.count = static_cast<std::size_t>(argument.numel());
  const bool readable = argument.isnumeric() && !value.complex && !value.sparse;

  using c = kiv_front_class;
  // The class, and the data when the decoder may read it.
  const auto numeric = [&](c value_class, const auto& read) {
    value.value_class = value_class;
    if (readable) keep_data(argument, read(), described);
  };
  if (argument.is_double_type() && argument.is_real_scalar()) {  // the commonest size: kept in place
    value.value_class = c::double_class;
    described.scalar = argument.double_value();
    value.data = &described.scalar;
  } else if (argument.is_double_type()) {
    numeric(c::double_class, [&] { return argument.array_value(); });
  } else if (argument.is_single_type()) {
    numeric(c::single_class, [&] { return argument.float_array_value(); });
  } else if (argument.is_int8_type()) {
    numeric(c::int8_class, [&] { return argument.int8_array_value(); });
  } else if (argument.is_uint8_type()) {
    numeric(c::uint8_class, [&] { return argument.uint8_array_value(); });
  } else if (argument.is_int16_type()) {
    numeric(c::int16_class, [&] { return argument.int16_array_value(); });
  } else if (argument.is_uint16_type()) {
    numeric(c::uint16_class, [&] { return argument.uint16_array_value(); });
  } else if (argument.is_int32_type()) {
    numeric(c::int32_class, [&] { return argument.int32_array_value(); });
  } else if (argument.is_uint32_type()) {
    numeric(c::uint32_class, [&] { return argument.uint32_array_value(); });
  } else if (argument.is_int64_type()) {
    numeric(c::int64_class, [&] { return argument.int64_array_value(); });
  } else if (argument.is_uint64_type()) {
    numeric(c::uint64_class, [&] { return argument.uint64_array_value(); });
  } else if (argument.islogical()) {  // read as truth values only (CellOutput), one byte each
    value.value_class = c::logical_class;
    if (!value.sparse) keep_data(argument, argument.bool_array_value(), described);
  } else if (argument.is_string()) {
    value.value_class = c::char_class;
    if (argument.rows() <= 1) {  // a row of characters: a name
      described.text = argument.string_value();
      value.data = described.text.data();
      value.count = described.text.size();
    }
  } else {
    value.value_class = c::other_class;
  }
}

void kiv_octave_raise(const char* function, const kiv_front_refusal& refusal) {
  const std::string identifier = std::string(function) + ":" + refusal.mnemonic;
  // error_with_id throws, which the [[noreturn]] declaration relies on.
  error_with_id(identifier.c_str(), "%s: %s", function, refusal.message.c_str());
}

void kiv_octave_interrupt::raise_failure(const char* function, const kiv_front_refusal& refusal) const {
  interrupt_.rethrow();
  kiv_octave_raise(function, refusal);
}
