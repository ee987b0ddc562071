// kiv_failing_call (call, error, m, n, seed1, seed2, offset): the MEX body of
// Kiv_uniform_double after arranging that the stand-in's next runtime call
// of kind `call` fails; kiv_failing_call ('live') gives the device
// allocations and registered host ranges still held. Test-only.
#include <string>

#include "failing_call.h"
#include "kiv_gpu_rng_lib.h"
#include "kiv_mex_adapter.h"

namespace {
std::string text(const mxArray* value) {
  char buffer[32] = "";
  mxGetString(value, buffer, sizeof buffer);
  return buffer;
}
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs == 1) {
    plhs[0] = mxCreateDoubleMatrix(1, 2, mxREAL);
    mxGetPr(plhs[0])[0] = cpu_cuda::testing::live_allocations();
    mxGetPr(plhs[0])[1] = cpu_cuda::testing::live_host_registrations();
    return;
  }
  if (nrhs < 2 || !kiv_arrange_failure(text(prhs[0]), text(prhs[1]))) {
    mexErrMsgIdAndTxt("kiv_failing_call:usage", "kiv_failing_call: unknown runtime call");
  }
  kiv_mex_function<double>("Kiv_uniform_double", kiv_gpu_mrg32k3a_uniform<double>, false, nlhs, plhs, nrhs - 2,
                           prhs + 2);
}
