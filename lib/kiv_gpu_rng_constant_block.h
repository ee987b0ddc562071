// The constant block as seen from host code outside the library's source
// unit (tests, tools): the objects that kiv_gpu_mrg32k3a_init writes, for
// cudaMemcpyFromSymbol and cudaMemcpyToSymbol. The library's own unit
// defines them and does not include this header.
#pragma once

#include "kiv_gpu_rng_internal.h"

extern __constant__ unsigned int mrg32k3a_v1[3];
extern __constant__ unsigned int mrg32k3a_A1[mrg32k3a_table_words];
extern __constant__ unsigned int mrg32k3a_v2[3];
extern __constant__ unsigned int mrg32k3a_A2[mrg32k3a_table_words];
