#include "kiv_mex_adapter.h"

#include <string>

namespace {

kiv_front_class class_of(mxClassID id) {
  switch (id) {
    case mxDOUBLE_CLASS: return kiv_front_class::double_class;
    case mxSINGLE_CLASS: return kiv_front_class::single_class;
    case mxINT8_CLASS: return kiv_front_class::int8_class;
    case mxUINT8_CLASS: return kiv_front_class::uint8_class;
    case mxINT16_CLASS: return kiv_front_class::int16_class;
    case mxUINT16_CLASS: return kiv_front_class::uint16_class;
    case mxINT32_CLASS: return kiv_front_class::int32_class;
    case mxUINT32_CLASS: return kiv_front_class::uint32_class;
    case mxINT64_CLASS: return kiv_front_class::int64_class;
    case mxUINT64_CLASS: return kiv_front_class::uint64_class;
    case mxLOGICAL_CLASS: return kiv_front_class::logical_class;
    case mxCHAR_CLASS: return kiv_front_class::char_class;
    default: return kiv_front_class::other_class;
  }
}

// `scalar` holds the value of a one-element double: Octave keeps integer
// literals such as 776627963145224192 in a form of its own whose data is not
// a double, while mxGetScalar always gives the double.
kiv_front_value describe(int nrhs, const mxArray* prhs[], int index, double& scalar) {
  kiv_front_value value;
  if (index >= nrhs) return value;
  const mxArray* argument = prhs[index];
  value.value_class = class_of(mxGetClassID(argument));
  value.class_name = mxGetClassName(argument);
  value.complex = mxIsComplex(argument);
  value.sparse = mxIsSparse(argument);
  value.count = mxGetNumberOfElements(argument);
  if (mxIsNumeric(argument) && !value.complex && !value.sparse) value.data = mxGetData(argument);
  if (value.data != nullptr && value.value_class == kiv_front_class::double_class && value.count == 1) {
    scalar = mxGetScalar(argument);
    value.data = &scalar;
  }
  return value;
}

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

// Does not return: the MEX host unwinds the call.
void raise(const char* function, const kiv_front_refusal& refusal) {
  const std::string identifier = std::string(function) + ":" + refusal.mnemonic;
  mexErrMsgIdAndTxt(identifier.c_str(), "%s", refusal.message.c_str());
}

bool warning_enabled(const std::string& identifier) {
  mxArray* query[2] = {mxCreateString("query"), mxCreateString(identifier.c_str())};
  mxArray* state = nullptr;
  const bool answered = mexCallMATLAB(1, &state, 2, query, "warning") == 0 && state != nullptr;
  mxDestroyArray(query[0]);
  mxDestroyArray(query[1]);
  if (!answered) return true;
  const mxArray* field = mxIsStruct(state) ? mxGetField(state, 0, "state") : nullptr;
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
  warned = true;
  mexWarnMsgIdAndTxt(identifier.c_str(), "%s", kiv_front_shared_positions_message(request).c_str());
}

}  // namespace

template <typename T>
void kiv_mex_function(const char* function, kiv_front_launch<T> launch, bool pairs, int nlhs, mxArray* plhs[],
                      int nrhs, const mxArray* prhs[]) {
  kiv_front_arguments arguments;
  arguments.inputs = nrhs;
  arguments.outputs = nlhs;
  double scalars[kiv_front_input_count] = {};
  arguments.m = describe(nrhs, prhs, 0, scalars[0]);
  arguments.n = describe(nrhs, prhs, 1, scalars[1]);
  arguments.seed1 = describe(nrhs, prhs, 2, scalars[2]);
  arguments.seed2 = describe(nrhs, prhs, 3, scalars[3]);
  arguments.offset = describe(nrhs, prhs, 4, scalars[4]);

  const kiv_front_decoded decoded = kiv_front_decode(arguments);
  if (!decoded.accepted) {
    raise(function, decoded.refusal);
    return;
  }

  // Every element is written by the copy, so the matrix need not be zeroed
  // first: its pages are faulted in by the copy, from all cores.
  const kiv_front_request& request = decoded.request;
  if (pairs) warn_of_shared_positions(function, request);
  mxArray* result = mxCreateUninitNumericMatrix(static_cast<mwSize>(request.m), static_cast<mwSize>(request.n),
                                                result_class<T>(), mxREAL);
  const kiv_front_refusal failure =
      kiv_front_generate_through_buffer<T>(request, launch, static_cast<T*>(mxGetData(result)));
  if (failure.mnemonic != nullptr) {
    mxDestroyArray(result);
    raise(function, failure);
    return;
  }
  plhs[0] = result;
}

template void kiv_mex_function<float>(const char*, kiv_front_launch<float>, bool, int, mxArray*[], int,
                                      const mxArray*[]);
template void kiv_mex_function<double>(const char*, kiv_front_launch<double>, bool, int, mxArray*[], int,
                                       const mxArray*[]);
