// A MEX function that only creates and returns an uninitialised m-by-n
// double matrix: the floor that the MEX host's own handling of a result of
// that size puts under any MEX function (Octave copies the result out).
#include "mex.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static_cast<void>(nlhs);
  if (nrhs < 2) mexErrMsgIdAndTxt("kiv_return_only:nargin", "expected m and n");
  plhs[0] = mxCreateUninitNumericMatrix(static_cast<mwSize>(mxGetScalar(prhs[0])),
                                        static_cast<mwSize>(mxGetScalar(prhs[1])), mxDOUBLE_CLASS, mxREAL);
}
