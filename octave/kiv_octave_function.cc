#include "kiv_octave_function.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

namespace {

// The decoder reads the data of an argument while the call runs; values
// that Octave converts (ranges, for one) live here until then.
struct described_value {
  kiv_front_value value;
  std::string class_name;
  std::shared_ptr<void> kept;
};

// octave_int<I> holds exactly one I, so the decoder reads its data as plain integers.
static_assert(sizeof(octave_int64) == sizeof(std::int64_t) && sizeof(octave_uint8) == sizeof(std::uint8_t),
              "Octave's integers are plain integers in memory");

template <typename A>
void keep_data(const A& array, described_value& described) {
  auto kept = std::make_shared<A>(array);
  described.value.data = kept->data();
  described.kept = std::move(kept);
}

void describe(const octave_value_list& args, int index, described_value& described) {
  if (index >= args.length()) return;
  const octave_value& argument = args(index);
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
    if (readable) keep_data(read(), described);
  };
  if (argument.is_double_type()) {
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
  } else if (argument.islogical()) {
    value.value_class = c::logical_class;
  } else if (argument.is_string()) {
    value.value_class = c::char_class;
  } else {
    value.value_class = c::other_class;
  }
}

[[noreturn]] void raise(const char* function, const kiv_front_refusal& refusal) {
  const std::string identifier = std::string(function) + ":" + refusal.mnemonic;
  error_with_id(identifier.c_str(), "%s: %s", function, refusal.message.c_str());
}

template <typename T>
struct result_array;
template <>
struct result_array<double> {
  using type = NDArray;
};
template <>
struct result_array<float> {
  using type = FloatNDArray;
};

// An Array built over a buffer frees it with its own allocator, so the
// buffer comes from the same one.
template <typename T>
using result_allocator = std::allocator<T>;
static_assert(std::is_same<Array<double>, Array<double, result_allocator<double>>>::value,
              "Octave's arrays must free the result with the allocator it came from");

template <typename T>
struct buffer_release {
  std::size_t count;
  void operator()(T* buffer) const { result_allocator<T>().deallocate(buffer, count); }
};

// Once per load of the .oct file, at the first such call while the warning is on.
void warn_of_shared_positions(const char* function, const kiv_front_request& request) {
  static bool warned = false;
  if (warned || !kiv_front_shares_positions(request)) return;
  const std::string identifier = std::string(function) + ":" + kiv_front_shared_positions_mnemonic;
  if (octave::warning_enabled(identifier) == 0) return;
  warned = true;
  warning_with_id(identifier.c_str(), "%s: %s", function, kiv_front_shared_positions_message(request).c_str());
}

}  // namespace

template <typename T>
octave_value_list kiv_octave_function(const char* function, kiv_front_launch<T> launch, bool pairs,
                                      const octave_value_list& args, int nargout) {
  described_value described[kiv_front_input_count];
  for (int k = 0; k < kiv_front_input_count; ++k) describe(args, k, described[k]);
  kiv_front_arguments arguments;
  arguments.inputs = args.length();
  arguments.outputs = nargout;
  arguments.m = described[0].value;
  arguments.n = described[1].value;
  arguments.seed1 = described[2].value;
  arguments.seed2 = described[3].value;
  arguments.offset = described[4].value;

  const kiv_front_decoded decoded = kiv_front_decode(arguments);
  if (!decoded.accepted) raise(function, decoded.refusal);
  const kiv_front_request& request = decoded.request;
  if (pairs) warn_of_shared_positions(function, request);

  // Not zeroed: the kernels write every element, and the threads that fill
  // the pages are the first to touch them.
  const std::size_t count = static_cast<std::size_t>(1LL * request.m * request.n);
  std::unique_ptr<T, buffer_release<T>> buffer(nullptr, buffer_release<T>{count});
  try {
    buffer.reset(result_allocator<T>().allocate(count));
  } catch (const std::bad_alloc&) {
    raise(function, {"outOfMemory", kiv_front_out_of_memory_message(count * sizeof(T), "for the result")});
  }
  const kiv_front_refusal failure = kiv_front_generate_in_place<T>(request, launch, buffer.get());
  if (failure.mnemonic != nullptr) raise(function, failure);  // the buffer goes with the unwinding

  const Array<T> owner(buffer.release(), dim_vector(request.m, request.n));
  return octave_value(typename result_array<T>::type(owner));
}

template octave_value_list kiv_octave_function<float>(const char*, kiv_front_launch<float>, bool,
                                                      const octave_value_list&, int);
template octave_value_list kiv_octave_function<double>(const char*, kiv_front_launch<double>, bool,
                                                       const octave_value_list&, int);
