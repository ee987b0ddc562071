// A device result's way to host memory on a discrete device: the buffer the
// kernels fill, then a copy in chunks through a ring of page-locked buffers
// while the front's own worker threads copy each landed chunk on into the
// result, so that the result's fresh pages are faulted in on many cores while
// the link carries the next chunks.
//
// The device buffer (up to min(256 MiB, 1/16 of the device's memory); larger
// results get one for the call), the ring, its stream and events and the
// workers are kept between calls and released by kiv_front_release_kept(),
// which the fronts call when they are cleared or unloaded. A failure at any
// step releases all of it.
#pragma once

#include <cstddef>
#include <string>

#include "kiv_front_args.h"
#include "kiv_platform.h"

// Fills a device buffer of `bytes` (work on the default stream) and returns.
using kiv_front_fill = void (*)(const void* context, void* device);

// Runs fill(context, device) and copies the buffer into `result` (`bytes`
// of host memory). Refusals as kiv_front_generate_through_buffer's.
kiv_front_refusal kiv_front_fill_and_copy(std::size_t bytes, void* result, kiv_front_fill fill, const void* context);

void kiv_front_release_kept();

// What is kept now (tests): device bytes and ring slots.
struct kiv_front_kept_resources {
  std::size_t device_bytes = 0;
  int ring_slots = 0;
};
kiv_front_kept_resources kiv_front_kept();

constexpr std::size_t kiv_front_ring_slots = 4;
constexpr std::size_t kiv_front_ring_slot_bytes = std::size_t{8} << 20;
constexpr std::size_t kiv_front_kept_device_ceiling = std::size_t{256} << 20;
constexpr std::size_t kiv_front_kept_device_share = 16;  // of the device's memory

// A device failure as a refusal under `device`, the runtime's last error
// cleared so that the next launch check does not see it; an allocation's
// under `outOfMemory` when there was no room.
kiv_front_refusal kiv_front_device_failure(const std::string& what, cudaError_t error);
kiv_front_refusal kiv_front_allocation_failure(std::size_t bytes, const char* what, cudaError_t error);
