// The CPU build's lane kernels (kiv_gpu_rng_lanes.cpp): launches that run
// the threads of each block side by side, giving the values of the
// one-thread kernels.
#pragma once

#include "kiv_gpu_rng_lib.h"

// Direct-layout results of at least this many bytes, made by at least this
// many workers, go straight to memory, past the caches: more than the caches
// of most machines hold, so that their lines would be evicted unread anyway,
// and this way need not be read from memory before they are written over.
// Fewer workers write ordinary stores faster than memory takes them; they
// would lose by it.
constexpr long long kiv_lanes_stream_bytes = 16ll << 20;
constexpr int kiv_lanes_stream_workers = 8;

// Exponential values never stream: on AMD Zen 3 with 15 workers, ordinary
// stores made them about 10 % faster in nearly every paired run, float and
// double, at every size measured, while uniform and normal values gained
// from streaming. We found no reason in the kernels.
constexpr bool kiv_lanes_streams(distribution_types D) { return D != EXPONENTIAL; }

// A launch of nb blocks of `threads` threads with np values each, in the
// direct layout or in the staged one (elements below N); the same
// configuration checks and errors as the one-thread kernels' launch.
template <distribution_types D, typename T>
void kiv_lanes_launch(int nb, int threads, int np, long long N, bool staged, T* d_P);

// The start states that the lane kernels give threads first .. first +
// count - 1 of a launch with np values per thread, for the tests.
void kiv_lanes_start_states(int np, unsigned int first, int count, unsigned int (*v1)[3], unsigned int (*v2)[3]);
