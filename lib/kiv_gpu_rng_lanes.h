// The CPU build's lane kernels (kiv_gpu_rng_lanes.cpp): launches that run
// the threads of each block side by side, giving the values of the
// one-thread kernels.
#pragma once

#include "kiv_gpu_rng_lib.h"

// Direct-layout results of at least this many bytes, made by enough
// workers (kiv_lanes_stream_workers), go straight to memory, past the
// caches: more than the caches of most machines hold, so that their lines
// would be evicted unread anyway, and this way need not be read from memory
// before they are written over.
constexpr long long kiv_lanes_stream_bytes = 16ll << 20;

// The fewest workers for which streaming pays (0: none). It saves reading
// each line before writing it, which pays once the workers together write
// about as fast as memory takes it; fewer write ordinary stores faster.
// Measured on AMD Zen 5 with 1, 2, 8 and 15 workers, 2^20 to 2^26 values,
// by medians of interleaved launches:
// - uniform values, the cheapest to make, gain from 8 workers on;
// - normal values keep the rule of uniform ones;
// - exponential values cost about twice a uniform value: doubles gained 10 to
//   27 % from streaming with 15 workers at 2^22 to 2^26 values and lost 4 to
//   9 % with 8, so they stream from 12 workers on; floats, half the bytes,
//   lost 1 to 20 % with any number of workers.
template <distribution_types D, typename T>
constexpr int kiv_lanes_stream_workers() {
  if (D == EXPONENTIAL) return sizeof(T) == sizeof(double) ? 12 : 0;
  return 8;
}

// A launch of nb blocks of `threads` threads with np values each, in the
// direct layout or in the staged one (elements below N); the same
// configuration checks and errors as the one-thread kernels' launch.
template <distribution_types D, typename T>
void kiv_lanes_launch(int nb, int threads, int np, long long N, bool staged, T* d_P);

// The values that a lane kernel's thread makes of the combined outputs
// z[0 .. count) of consecutive positions, in order: normal values in pairs
// from z[0] on, the last pair of an odd count from z[count] too.
template <distribution_types D, typename T>
void kiv_lanes_values_of_outputs(const unsigned int* z, int count, T* out);

// The start states that the lane kernels give threads first .. first +
// count - 1 of a launch with np values per thread, for the tests.
void kiv_lanes_start_states(int np, unsigned int first, int count, unsigned int (*v1)[3], unsigned int (*v2)[3]);
