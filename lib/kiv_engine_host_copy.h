// A device result's way to host memory on a discrete device: the buffer the
// kernels fill, then a copy in chunks through a ring of page-locked buffers
// while the engine's own worker threads copy each landed chunk on into the
// result, so that the result's fresh pages are faulted in on many cores while
// the link carries the next chunks.
//
// The device buffer (up to min(256 MiB, 1/16 of the device's memory); larger
// results get one for the call), the ring, its stream and events and the
// workers are kept between calls and released by kiv_engine_release_kept(),
// which waits for the ring's copies before it frees anything: the engine
// calls it after any failure. Callers hold the engine's lock.
#pragma once

#include <cstddef>

#include "kiv_engine_core.h"

// Fills a device buffer of `bytes` (work on the default stream); a failure
// is handed back.
using kiv_engine_device_fill = kiv_engine_outcome (*)(const void* context, void* device);

// Runs fill(context, device) and copies the buffer into `result` (`bytes`
// of host memory).
kiv_engine_outcome kiv_engine_fill_and_copy(std::size_t bytes, void* result, kiv_engine_device_fill fill,
                                            const void* context);

void kiv_engine_release_kept();
kiv_engine_kept kiv_engine_kept_resources();

constexpr std::size_t kiv_engine_ring_slots = 4;
constexpr std::size_t kiv_engine_ring_slot_bytes = std::size_t{8} << 20;
constexpr std::size_t kiv_engine_kept_device_ceiling = std::size_t{256} << 20;
constexpr std::size_t kiv_engine_kept_device_share = 16;  // of the device's memory
