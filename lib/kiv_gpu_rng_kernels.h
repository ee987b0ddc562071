// The host side of the kernels, for the engine and the specified launch
// interface above it: each call reports its failure as the runtime's error
// and leaves the process running.
#pragma once

#include "kiv_gpu_rng_lib.h"

// Writes the start state v1, v2 and both skip-ahead tables into the
// constant block; on a failure, `failed_upload` receives which of the four
// copies failed (0 to 3, in that order).
cudaError_t kiv_gpu_mrg32k3a_upload(const unsigned int* v1, const unsigned int* v2, int* failed_upload);

// Starts the kernel of a launch as kiv_gpu_mrg32k3a_uniform and its siblings
// describe it, and returns the runtime's last error, which it clears.
template <distribution_types D, typename T>
cudaError_t kiv_gpu_mrg32k3a_run(int nb, int nt, int np, T* d_P);
