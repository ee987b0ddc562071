// L'Ecuyer's MRG32k3a inside the library: the constants and host matrix
// arithmetic (kiv_mrg32k3a_host.h), the constant block, then the generator's
// arithmetic itself (kiv_mrg32k3a_generator.h) for one thread at a time, as
// the kernels use it.
#pragma once

#include "kiv_gpu_rng_internal.h"
#include "kiv_mrg32k3a_host.h"

// The constant block: the seeded state and the skip-ahead tables.
extern __constant__ unsigned int mrg32k3a_v1[3];
extern __constant__ unsigned int mrg32k3a_A1[mrg32k3a_table_words];
extern __constant__ unsigned int mrg32k3a_v2[3];
extern __constant__ unsigned int mrg32k3a_A2[mrg32k3a_table_words];

#include "kiv_mrg32k3a_generator.h"
