// Streams and events of the stand-in: each created stream is a copy engine,
// a thread that runs the stream's work in order beside the callers and the
// worker pool, as a device's copy engines run beside its host.
#pragma once

#include <cstddef>

#include "cpu_cuda/runtime.h"

namespace cpu_cuda::detail {

// Queues a copy on a created stream; the caller has checked its arguments.
void enqueue_copy(cudaStream_t stream, void* destination, const void* source, std::size_t bytes);

// Work of the default stream, which runs on the calling thread, first waits
// for the earlier work of `stream` (the default stream itself: of every
// blocking stream, as the legacy default stream does).
void finish_work_before(cudaStream_t stream);

bool is_stream(cudaStream_t stream);

}  // namespace cpu_cuda::detail
