#include "kiv_engine_host_copy.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "kiv_worker_pool.h"
#if !KIV_PLATFORM_CUDA
#include "cpu_cuda/host_workers.h"
#endif

namespace {

constexpr std::size_t page_bytes = 4096;
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

std::size_t round_up(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

// What a call leaves for the next one, under the engine's lock.
struct kept_resources {
  char* device = nullptr;
  std::size_t device_bytes = 0;
  std::size_t device_limit = 0;
  bool device_limit_known = false;
  char* slots[kiv_engine_ring_slots] = {};
  cudaEvent_t landed[kiv_engine_ring_slots] = {};
  cudaEvent_t filled = nullptr;  // the end of the fill on the default stream
  cudaStream_t stream = nullptr;
  std::unique_ptr<kiv_worker_pool> own_workers;  // on a GPU (copy_workers)
  bool device_used = false;  // device memory taken since the last release

  // Frees what is kept, waiting first for copies still in flight into the ring.
  void release() {
    if (stream != nullptr) {
      cudaStreamSynchronize(stream);
      cudaStreamDestroy(stream);
      stream = nullptr;
    }
    for (std::size_t slot = 0; slot < kiv_engine_ring_slots; ++slot) {
      if (landed[slot] != nullptr) cudaEventDestroy(landed[slot]);
      if (slots[slot] != nullptr) cudaFreeHost(slots[slot]);
      landed[slot] = nullptr;
      slots[slot] = nullptr;
    }
    if (filled != nullptr) cudaEventDestroy(filled);
    filled = nullptr;
    if (device != nullptr) cudaFree(device);
    device = nullptr;
    device_bytes = 0;
    own_workers.reset();
    if (device_used) {  // what the runtime keeps of freed device memory goes back too
      cudaMemPool_t pool = nullptr;
      if (cudaDeviceGetDefaultMemPool(&pool, 0) == cudaSuccess) cudaMemPoolTrimTo(pool, 0);
      device_used = false;
    }
    cudaGetLastError();  // failures of the release are not the next call's
  }

  // A forked child has neither the device context nor the worker threads:
  // it forgets them without touching them.
  void forget() {
    device = nullptr;
    device_bytes = 0;
    std::fill(std::begin(slots), std::end(slots), nullptr);
    std::fill(std::begin(landed), std::end(landed), nullptr);
    filled = nullptr;
    stream = nullptr;
    device_used = false;
    static_cast<void>(own_workers.release());
  }

  ~kept_resources() { release(); }
};

// Constructed at the first call, after the runtime's own objects, so that it
// is destroyed (the function cleared, the library unloaded) before them.
kept_resources& kept() {
  static kept_resources resources;
  static const bool fork_handled = pthread_atfork(nullptr, nullptr, [] { kept().forget(); }) == 0;
  static_cast<void>(fork_handled);
  return resources;
}

// A result up to this size is filled in the kept device buffer.
std::size_t device_limit(kept_resources& k) {
  if (!k.device_limit_known) {
    std::size_t free_bytes = 0, total_bytes = 0;
    if (cudaMemGetInfo(&free_bytes, &total_bytes) == cudaSuccess) {
      k.device_limit = std::min(kiv_engine_kept_device_ceiling, total_bytes / kiv_engine_kept_device_share);
    }
    cudaGetLastError();  // no answer: nothing is kept
    k.device_limit_known = true;
  }
  return k.device_limit;
}

// A buffer for one call is freed when the call leaves, however it leaves.
struct device_buffer {
  char* data = nullptr;
  bool kept = false;
  device_buffer() = default;
  device_buffer(const device_buffer&) = delete;
  device_buffer& operator=(const device_buffer&) = delete;
  ~device_buffer() {
    if (!kept) cudaFree(data);
  }
};

kiv_engine_outcome take_device_buffer(kept_resources& k, std::size_t bytes, device_buffer& buffer) {
  k.device_used = true;
  if (bytes <= device_limit(k)) {
    if (k.device_bytes < bytes) {
      cudaFree(k.device);
      k.device = nullptr;
      k.device_bytes = 0;
      const std::size_t size = std::min(round_up(bytes, kiv_engine_ring_slot_bytes), device_limit(k));
      const cudaError_t allocated = cudaMalloc(&k.device, size);
      if (allocated != cudaSuccess) return kiv_engine_allocation_failure(size, "of device memory", allocated);
      k.device_bytes = size;
    }
    buffer.data = k.device;
    buffer.kept = true;
    return {};
  }
  const cudaError_t allocated = cudaMalloc(&buffer.data, bytes);
  if (allocated != cudaSuccess) return kiv_engine_allocation_failure(bytes, "of device memory", allocated);
  return {};
}

kiv_engine_outcome make_ring_ready(kept_resources& k) {
  if (k.stream == nullptr) {
    const cudaError_t created = cudaStreamCreateWithFlags(&k.stream, cudaStreamNonBlocking);
    if (created != cudaSuccess) return kiv_engine_device_failure("cannot create a stream for the copy", created);
  }
  if (k.filled == nullptr) {
    const cudaError_t created = cudaEventCreateWithFlags(&k.filled, cudaEventDisableTiming);
    if (created != cudaSuccess) return kiv_engine_device_failure("cannot create an event for the copy", created);
  }
  return {};
}

kiv_engine_outcome make_slot_ready(kept_resources& k, std::size_t slot) {
  if (k.slots[slot] == nullptr) {
    const cudaError_t allocated = cudaHostAlloc(&k.slots[slot], kiv_engine_ring_slot_bytes, cudaHostAllocDefault);
    if (allocated != cudaSuccess) {
      return kiv_engine_allocation_failure(kiv_engine_ring_slot_bytes, "of page-locked host memory", allocated);
    }
  }
  if (k.landed[slot] == nullptr) {
    const cudaError_t created = cudaEventCreateWithFlags(&k.landed[slot], cudaEventDisableTiming);
    if (created != cudaSuccess) return kiv_engine_device_failure("cannot create an event for the copy", created);
  }
  return {};
}

// The threads that copy landed chunks into the result: on the CPU stand-in
// the pool that runs its grids; on a GPU a pool of the engine's own, one
// worker per core the process may run on, made at the first copy.
kiv_worker_pool& copy_workers(kept_resources& k) {
#if KIV_PLATFORM_CUDA
  if (!k.own_workers) k.own_workers = std::make_unique<kiv_worker_pool>(kiv_cores_available());
  return *k.own_workers;
#else
  static_cast<void>(k);
  return cpu_cuda::host_workers();
#endif
}

// The result's fresh pages are faulted in on the host: in huge pages, where
// the system offers them, with 512 times fewer faults.
void ask_for_huge_pages(void* result, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(result);
  const std::uintptr_t first = round_up(start, huge_page_bytes);
  const std::uintptr_t last = (start + bytes) / huge_page_bytes * huge_page_bytes;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Work over a range of the result in one part per worker: copying a landed
// chunk into it, or, with no source, faulting its pages in.
struct parts_job {
  char* destination;
  const char* source;
  std::size_t bytes;
  std::size_t part;
};

void run_part(void* context, int task, int) {
  const auto& job = *static_cast<const parts_job*>(context);
  const std::size_t begin = static_cast<std::size_t>(task) * job.part;
  const std::size_t end = std::min(begin + job.part, job.bytes);
  if (job.source != nullptr) {
    std::memcpy(job.destination + begin, job.source + begin, end - begin);
    return;
  }
  for (std::size_t at = begin; at < end; at += page_bytes) static_cast<volatile char*>(job.destination)[at] = 0;
}

// Parts are whole multiples of `alignment`.
void run_in_parts(kiv_worker_pool& workers, char* destination, const char* source, std::size_t bytes,
                  std::size_t alignment) {
  const auto tasks = static_cast<std::size_t>(workers.size());
  parts_job job{destination, source, bytes, round_up((bytes + tasks - 1) / tasks, alignment)};
  workers.run(static_cast<int>((bytes + job.part - 1) / job.part), &run_part, &job);
}

// Chunk i goes to slot i % slots; the copy of chunk i + slots into a slot is
// queued once the workers have copied chunk i out of it.
kiv_engine_outcome copy_through_ring(kept_resources& k, const char* device, std::size_t bytes, char* result) {
  // The copies start after the fill on the default stream.
  cudaError_t error = cudaEventRecord(k.filled, nullptr);
  if (error == cudaSuccess) error = cudaStreamWaitEvent(k.stream, k.filled, 0);
  if (error != cudaSuccess) return kiv_engine_device_failure("cannot order the copy after the launch", error);

  const std::size_t chunks = (bytes + kiv_engine_ring_slot_bytes - 1) / kiv_engine_ring_slot_bytes;
  const auto chunk_bytes = [&](std::size_t chunk) {
    return std::min(kiv_engine_ring_slot_bytes, bytes - chunk * kiv_engine_ring_slot_bytes);
  };
  const auto queue = [&](std::size_t chunk) -> kiv_engine_outcome {
    const std::size_t slot = chunk % kiv_engine_ring_slots;
    if (kiv_engine_outcome failure = make_slot_ready(k, slot); failure.failed()) return failure;
    cudaError_t queued = cudaMemcpyAsync(k.slots[slot], device + chunk * kiv_engine_ring_slot_bytes, chunk_bytes(chunk),
                                         cudaMemcpyDeviceToHost, k.stream);
    if (queued != cudaSuccess) return kiv_engine_device_failure("cannot copy the result from the device", queued);
    queued = cudaEventRecord(k.landed[slot], k.stream);
    if (queued != cudaSuccess) return kiv_engine_device_failure("cannot mark the copy from the device", queued);
    return {};
  };
  for (std::size_t chunk = 0; chunk < std::min(chunks, kiv_engine_ring_slots); ++chunk) {
    if (kiv_engine_outcome failure = queue(chunk); failure.failed()) return failure;
  }
  // Faults the result's pages in, each worker in a part of its own, while the
  // link carries the first chunks: faults in one chunk at a time would leave
  // the workers waiting for the few huge pages, or the page tables, they share.
  if (chunks > 1) run_in_parts(copy_workers(k), result, nullptr, bytes, huge_page_bytes);
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    const std::size_t slot = chunk % kiv_engine_ring_slots;
    error = cudaEventSynchronize(k.landed[slot]);
    if (error != cudaSuccess) return kiv_engine_device_failure("cannot wait for the copy from the device", error);
    run_in_parts(copy_workers(k), result + chunk * kiv_engine_ring_slot_bytes, k.slots[slot], chunk_bytes(chunk), page_bytes);
    if (chunk + kiv_engine_ring_slots < chunks) {
      if (kiv_engine_outcome failure = queue(chunk + kiv_engine_ring_slots); failure.failed()) return failure;
    }
  }
  return {};
}

}  // namespace

std::string kiv_engine_out_of_memory_message(std::size_t bytes, const char* what) {
  return std::string("cannot allocate ") + std::to_string(bytes) + " bytes " + what;
}

kiv_engine_outcome kiv_engine_device_failure(const std::string& what, cudaError_t error) {
  cudaGetLastError();  // reported here, not left for the next launch check
  return {KIV_ENGINE_DEVICE, what + ": " + cudaGetErrorString(error)};
}

kiv_engine_outcome kiv_engine_allocation_failure(std::size_t bytes, const char* what, cudaError_t error) {
  kiv_engine_outcome failure = kiv_engine_device_failure(kiv_engine_out_of_memory_message(bytes, what), error);
  if (error == cudaErrorMemoryAllocation) failure.code = KIV_ENGINE_OUT_OF_MEMORY;
  return failure;
}

kiv_engine_outcome kiv_engine_fill_and_copy(std::size_t bytes, void* result, kiv_engine_device_fill fill,
                                            const void* context) {
  kept_resources& k = kept();
  device_buffer buffer;
  if (kiv_engine_outcome failure = take_device_buffer(k, bytes, buffer); failure.failed()) return failure;
  // The copy's stream before the fill: on the CPU stand-in it is a thread,
  // which must not find the system's limit taken by the workers that the
  // fill starts.
  if (kiv_engine_outcome failure = make_ring_ready(k); failure.failed()) return failure;
  if (kiv_engine_outcome failure = fill(context, buffer.data); failure.failed()) return failure;
  ask_for_huge_pages(result, bytes);
  return copy_through_ring(k, buffer.data, bytes, static_cast<char*>(result));
}

void kiv_engine_release_kept() { kept().release(); }

kiv_engine_kept kiv_engine_kept_resources() {
  kept_resources& k = kept();
  kiv_engine_kept resources{};
  resources.device_bytes = k.device_bytes;
  resources.ring_slots = static_cast<int>(
      std::count_if(std::begin(k.slots), std::end(k.slots), [](const char* slot) { return slot != nullptr; }));
  return resources;
}
