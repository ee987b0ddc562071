// Y = Kiv_uniform_double(m, n, seed1, seed2, offset): an m-by-n matrix of
// MRG32k3a uniform doubles in (0, 1].
#include "kiv_gpu_rng_lib.h"
#include "kiv_mex_adapter.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  kiv_mex_function("Kiv_uniform_double", kiv_gpu_mrg32k3a_uniform<double>, nlhs, plhs, nrhs, prhs);
}
