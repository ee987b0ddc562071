#include "kiv_mex_adapter.h"

#include <cstddef>
#include <string>

#include "kiv_mex_values.h"

namespace {

// Declared without a body, so a T that has no specialization below does not build.
template <typename T>
constexpr mxClassID result_class();
template <>
constexpr mxClassID result_class<double>() {
  return mxDOUBLE_CLASS;
}
template <>
constexpr mxClassID result_class<float>() {
  return mxSINGLE_CLASS;
}

// Asks MATLAB through warning("query", identifier) and reads the state field of the struct it
// returns.
bool warning_enabled(const std::string& identifier) {
  mxArray* query[2] = {mxCreateString("query"), mxCreateString(identifier.c_str())};
  mxArray* state = nullptr;
  const bool answered = mexCallMATLAB(1, &state, 2, query, "warning") == 0 && state != nullptr;
  mxDestroyArray(query[0]);
  mxDestroyArray(query[1]);
  // A query that fails counts as enabled, so the warning is shown rather than lost.
  if (!answered) return true;
  const mxArray* field = mxIsStruct(state) ? mxGetField(state, 0, "state") : nullptr;
  // Starts as "on", so a missing field also counts as enabled; 8 bytes hold "on" or "off" with the
  // terminator.
  char text[8] = "on";
  if (field != nullptr) mxGetString(field, text, sizeof text);
  mxDestroyArray(state);
  return std::string(text) != "off";
}

// Once per load of the MEX file, at the first such call while the warning is on.
void warn_of_shared_positions(const char* function, const kiv_front_request& request) {
  static bool warned = false;
  if (warned || !kiv_front_shares_positions(request)) return;
  const std::string identifier = std::string(function) + ":" + kiv_front_shared_positions_mnemonic;
  if (!warning_enabled(identifier)) return;
  // Set only after the enabled check, so calls made while the warning is off do not use up its
  // single showing. The flag is shared by the float and double versions.
  warned = true;
  // The text goes through "%s" so that a percent sign in it is not read as a format.
  mexWarnMsgIdAndTxt(identifier.c_str(), "%s", kiv_front_shared_positions_message(function, request).c_str());
}

}  // namespace

template <typename T>
void kiv_mex_function(const char* function, int distribution, bool pairs, int nlhs, mxArray* plhs[],
                      int nrhs, const mxArray* prhs[]) {
  kiv_mex_release_kept_at_clear();
  kiv_front_arguments arguments;
  arguments.inputs = nrhs;
  arguments.outputs = nlhs;
  double scalars[kiv_front_input_count] = {};
  arguments.m = kiv_mex_describe(nrhs, prhs, 0, scalars[0]);
  arguments.n = kiv_mex_describe(nrhs, prhs, 1, scalars[1]);
  arguments.seed1 = kiv_mex_describe(nrhs, prhs, 2, scalars[2]);
  arguments.seed2 = kiv_mex_describe(nrhs, prhs, 3, scalars[3]);
  arguments.offset = kiv_mex_describe(nrhs, prhs, 4, scalars[4]);

  const kiv_front_decoded decoded = kiv_front_decode(arguments);
  if (!decoded.accepted) {
    kiv_mex_raise(function, decoded.refusal);
    return;
  }

  // Every element is written by the copy, so the matrix need not be zeroed
  // first: its pages are faulted in by the copy, from all cores. mxCreate*
  // does not return when there is no room: in Octave it throws, which is
  // taken here as no room (in MATLAB it ends the call with MATLAB:nomem).
  const kiv_front_request& request = decoded.request;
  if (pairs) warn_of_shared_positions(function, request);
  mxArray* result = nullptr;
  try {
    result = mxCreateUninitNumericMatrix(static_cast<mwSize>(request.m), static_cast<mwSize>(request.n),
                                         result_class<T>(), mxREAL);
  } catch (...) {
    const std::size_t bytes = static_cast<std::size_t>(request.m) * static_cast<std::size_t>(request.n) * sizeof(T);
    kiv_mex_raise(function, {"outOfMemory", kiv_front_out_of_memory_message(bytes, "for the result")});
    return;
  }
  const kiv_front_refusal failure =
      kiv_front_generate<T>(request, distribution, static_cast<T*>(mxGetData(result)));
  if (failure.mnemonic != nullptr) {
    mxDestroyArray(result);
    kiv_mex_raise(function, failure);
    return;
  }
  plhs[0] = result;
}

template void kiv_mex_function<float>(const char*, int, bool, int, mxArray*[], int,
                                      const mxArray*[]);
template void kiv_mex_function<double>(const char*, int, bool, int, mxArray*[], int,
                                       const mxArray*[]);
