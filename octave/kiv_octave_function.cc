/*
 * Runs one matrix generator call for Octave, from arguments to octave_value. The arguments are
 * described and decoded into a request, a buffer of m*n elements is filled by kiv_front_generate,
 * and that same buffer then becomes the returned array. Refusals and failures leave by raising an
 * Octave error, so each step relies on the one before having succeeded.
 */
#include "kiv_octave_function.h"

#include <string>

#include "kiv_octave_values.h"

namespace {

// Maps the element type to the Octave array class that octave_value can be built from.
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

// Once per load of the .oct file, at the first such call while the warning is on.
void warn_of_shared_positions(const char* function, const kiv_front_request& request) {
  static bool warned = false;
  if (warned || !kiv_front_shares_positions(request)) return;
  const std::string identifier = std::string(function) + ":" + kiv_front_shared_positions_mnemonic;
  if (octave::warning_enabled(identifier) == 0) return;
  // Set only once the warning is known to be enabled, so calls made while it is off do not use it
  // up. It precedes the warning because Octave can turn warnings into errors, which would unwind
  // from the next line.
  warned = true;
  warning_with_id(identifier.c_str(), "%s: %s", function, kiv_front_shared_positions_message(function, request).c_str());
}

}  // namespace

template <typename T>
octave_value_list kiv_octave_function(const char* function, int distribution, bool pairs,
                                      const octave_value_list& args, int nargout) {
  kiv_octave_described described[kiv_front_input_count];
  for (int k = 0; k < kiv_front_input_count; ++k) kiv_octave_describe(args, k, described[k]);
  kiv_front_arguments arguments;
  arguments.inputs = args.length();
  arguments.outputs = nargout;
  arguments.m = described[0].value;
  arguments.n = described[1].value;
  arguments.seed1 = described[2].value;
  arguments.seed2 = described[3].value;
  arguments.offset = described[4].value;

  const kiv_front_decoded decoded = kiv_front_decode(arguments);
  if (!decoded.accepted) kiv_octave_raise(function, decoded.refusal);
  const kiv_front_request& request = decoded.request;
  if (pairs) warn_of_shared_positions(function, request);

  // The leading 1LL makes the product at least 64 bits wide: 65536 by 65536 is 4294967296, too
  // large for a 32-bit int.
  auto buffer = kiv_octave_result_buffer<T>(function, static_cast<std::size_t>(1LL * request.m * request.n));
  kiv_octave_interrupt interrupt;
  const kiv_front_refusal failure = kiv_front_generate<T>(request, distribution, buffer.get(), interrupt.stop());
  if (failure.mnemonic != nullptr) interrupt.raise_failure(function, failure);  // the buffer goes with the unwinding

  // release() hands the memory to the Array, which frees it from now on; this has to follow the
  // failure check, since until then the unique owner does the freeing.
  const Array<T> owner(buffer.release(), dim_vector(request.m, request.n));
  return octave_value(typename result_array<T>::type(owner));
}

template octave_value_list kiv_octave_function<float>(const char*, int, bool,
                                                      const octave_value_list&, int);
template octave_value_list kiv_octave_function<double>(const char*, int, bool,
                                                       const octave_value_list&, int);
