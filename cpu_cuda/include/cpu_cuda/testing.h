// Test-only controls of the CPU stand-in. Nothing in the library or the
// entry points calls these.
#pragma once

#include "cpu_cuda/runtime.h"

namespace cpu_cuda::testing {

// `stream` covers stream creation, waits and synchronisation; `event`
// event creation, records and synchronisation.
enum class runtime_call {
  malloc,
  free,
  memcpy,
  memcpy_to_symbol,
  memcpy_from_symbol,
  host_register,
  host_alloc,
  stream,
  memcpy_async,
  event,
  launch,
};

// The call of the given kind that comes after `calls_to_pass` successful ones
// fails with `error` (and records it as the last error, as a device would).
void fail_call(runtime_call call, cudaError_t error, int calls_to_pass = 0);
void clear_failures();

// Device allocations not yet released, registered host ranges, page-locked
// host allocations, streams and events.
int live_allocations();
int live_host_registrations();
int live_host_allocations();
int live_streams();
int live_events();

// Whether the stand-in reports a discrete device (cudaDevAttrIntegrated 0),
// so that callers take their paths for one; CPU_CUDA_DISCRETE=1 sets it at
// start. Its memory stays the host's.
void set_discrete_device(bool discrete);

// While on, work queued on created streams waits until something waits for
// it (an event or stream synchronisation, or a stream waiting on an event),
// so that a missing wait shows as data not yet there; CPU_CUDA_HOLD_ASYNC=1
// sets it at start. Turning it off lets all held work run.
void hold_async_work(bool hold);

// Bytes of freed device memory that the stand-in keeps for reuse, and the
// most it will keep.
std::size_t cached_bytes();
std::size_t cache_limit_bytes();

// Rebuilds the worker pool with this many threads in all (the calling thread
// counts as one); 0 means the default: CPU_CUDA_WORKERS if it is set, else
// one per core the process may run on.
void set_worker_count(int workers);
int worker_count();

// Whether the library may run a block's threads side by side (see
// cpu_cuda/lane_blocks.h); false runs them one at a time, as
// CPU_CUDA_LANES=0 does.
void set_lanes(bool enabled);

// Launches run only the blocks from this index on (0, the default: all), in
// linear block order, so that a test can run the end of a launch too large to
// run whole, into memory of which only that end is there.
void run_blocks_from(unsigned long long first_block);

// The order in which the threads of a block run between barriers: "index",
// "reversed" or "shuffled:<seed>", as CPU_CUDA_THREAD_ORDER sets it at
// start. Returns false, changing nothing, for any other text.
bool set_thread_order(const char* order);

}  // namespace cpu_cuda::testing
