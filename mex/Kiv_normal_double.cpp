// Y = Kiv_normal_double(m, n, seed1, seed2, offset): an m-by-n matrix of
// standard normal doubles (Box-Muller on MRG32k3a).
#include "kiv_gpu_rng_lib.h"
#include "kiv_mex_adapter.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  kiv_mex_function("Kiv_normal_double", kiv_gpu_mrg32k3a_normal<double>, nlhs, plhs, nrhs, prhs);
}
