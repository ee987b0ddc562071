// The body of both mexFunctions: collects the facts of the mxArrays, decodes
// them, and generates into the result matrix, or raises a MATLAB error.
#pragma once

#include "mex.h"

#include "kiv_mex_args.h"

void kiv_mex_function(const char* function, kiv_mex_launch launch, int nlhs, mxArray* plhs[], int nrhs,
                      const mxArray* prhs[]);
