#include "kiv_mex_adapter.h"

#include <string>

namespace {

kiv_mex_scalar scalar_at(int nrhs, const mxArray* prhs[], int index) {
  kiv_mex_scalar scalar;
  if (index >= nrhs) return scalar;
  const mxArray* argument = prhs[index];
  scalar.readable = (mxIsNumeric(argument) || mxIsLogical(argument)) && !mxIsComplex(argument) &&
                    mxGetNumberOfElements(argument) > 0;
  if (scalar.readable) scalar.value = mxGetScalar(argument);
  return scalar;
}

kiv_mex_seed seed_at(int nrhs, const mxArray* prhs[], int index) {
  kiv_mex_seed seed;
  if (index >= nrhs) return seed;
  const mxArray* argument = prhs[index];
  seed.real_double = mxIsDouble(argument) && !mxIsComplex(argument);
  if (seed.real_double) {
    seed.data = mxGetPr(argument);
    seed.count = mxGetNumberOfElements(argument);
  }
  return seed;
}

// Does not return: the MEX host unwinds the call.
void raise(const char* function, const char* mnemonic, const std::string& message) {
  const std::string identifier = std::string(function) + ":" + mnemonic;
  mexErrMsgIdAndTxt(identifier.c_str(), "%s", message.c_str());
}

}  // namespace

void kiv_mex_function(const char* function, kiv_mex_launch launch, int nlhs, mxArray* plhs[], int nrhs,
                      const mxArray* prhs[]) {
  kiv_mex_arguments arguments;
  arguments.inputs = nrhs;
  arguments.outputs = nlhs;
  arguments.m = scalar_at(nrhs, prhs, 0);
  arguments.n = scalar_at(nrhs, prhs, 1);
  arguments.seed1 = seed_at(nrhs, prhs, 2);
  arguments.seed2 = seed_at(nrhs, prhs, 3);
  arguments.offset = scalar_at(nrhs, prhs, 4);

  const kiv_mex_decoded decoded = kiv_mex_decode(arguments);
  if (!decoded.accepted) {
    raise(function, decoded.refusal.mnemonic, decoded.refusal.message);
    return;
  }

  // Every element is written by the copy, so the matrix need not be zeroed
  // first: its pages are faulted in by the copy, from all cores.
  const kiv_mex_request& request = decoded.request;
  mxArray* result = mxCreateUninitNumericMatrix(static_cast<mwSize>(request.m), static_cast<mwSize>(request.n),
                                                mxDOUBLE_CLASS, mxREAL);
  const std::string failure = kiv_mex_generate(request, launch, mxGetPr(result));
  if (!failure.empty()) {
    mxDestroyArray(result);
    raise(function, "device", failure);
    return;
  }
  plhs[0] = result;
}
