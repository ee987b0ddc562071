// The body of every mexFunction: describes the mxArrays to the shared
// decoder, and generates into the result matrix, or raises a MATLAB error.
#pragma once

#include "mex.h"

#include "kiv_front_args.h"

// `pairs`: the values come in Box-Muller pairs, whose odd counts per thread
// are warned of once.
template <typename T>
void kiv_mex_function(const char* function, int distribution, bool pairs, int nlhs, mxArray* plhs[],
                      int nrhs, const mxArray* prhs[]);
