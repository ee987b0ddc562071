// Memory, copies, constant symbols and error state of the stand-in.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cpu_cuda/host_workers.h"
#include "cpu_cuda/runtime.h"
#include "cpu_cuda/testing.h"
#include "detail/errors.h"
#include "detail/settings.h"
#include "detail/streams.h"
#include "detail/worker_pool.h"

namespace cpu_cuda::detail {
namespace {

// Each host thread has its own last error, so a failure recorded on one thread is not visible to
// cudaGetLastError on another.
thread_local cudaError_t last_error = cudaSuccess;

// --- failure injection (tests only) ---

struct planned_failure {
  // A plan fires once: injected_failure clears this flag as it returns the error, and later calls
  // of that kind pass again.
  bool armed = false;
  int calls_to_pass = 0;
  cudaError_t error = cudaSuccess;
};
// Guards the planned failures and also the two CPU_CUDA_FAIL variables below, which are plain
// objects and are touched only from injected_failure.
std::mutex failures_mutex;
std::array<planned_failure, call_kinds> failures;
// Set by fail_call and reset only by clear_failures, so it stays true after a plan has fired. The
// armed flag of each slot decides whether a call fails.
std::atomic<bool> any_failure_armed{false};

// CPU_CUDA_FAIL, and the calls of its kind seen since it took its value.
std::string failure_text;
unsigned long long failure_calls_seen = 0;

// Reads the variable on each call, so a test can change it while the process runs. A new value
// restarts the count, and so does clearing the variable and setting the same value again, because
// the stored text was emptied in between. The caller must hold failures_mutex.
cudaError_t failure_from_environment(call_kind call) {
  const char* value = std::getenv("CPU_CUDA_FAIL");
  if (value == nullptr || *value == '\0') {
    failure_text.clear();
    return cudaSuccess;
  }
  if (failure_text != value) {
    failure_text = value;
    failure_calls_seen = 0;
  }
  failure_setting setting;
  // A value that does not parse injects nothing, and calls of another kind return here before they
  // are counted.
  if (!parse_failure(value, setting) || setting.call != call) return cudaSuccess;
  // With calls_to_pass at 2, the calls that see counts 0 and 1 succeed, and the third and every
  // later one fail. Unlike a plan from fail_call, this keeps failing until the variable changes.
  return failure_calls_seen++ < setting.calls_to_pass ? cudaSuccess : setting.error;
}

// --- memory ---

constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;
// Must stay a power of two, and the size given to aligned_alloc is rounded up to a multiple of it.
constexpr std::size_t small_alignment = 256;  // what device allocations guarantee
// Freed large mappings kept for reuse: a caller that allocates the same size
// again finds its pages already faulted in. Bounded in count and in bytes,
// so that what the process keeps behind its caller's back stays small, and
// given back before an allocation would fail.
constexpr std::size_t cached_mappings = 4;
constexpr std::size_t cache_ceiling_bytes = std::size_t{256} << 20;
constexpr std::size_t cache_share_of_memory = 16;
// Copies at least this large are split over the worker pool, which also
// spreads the page faults of a fresh destination over all cores.
constexpr std::size_t parallel_copy_bytes = std::size_t{4} << 20;
constexpr std::size_t copy_chunk_bytes = std::size_t{1} << 20;

// Tells release how a block was obtained. The two sizes differ on purpose: range checks use the
// requested size, while unmapping and reuse need the full mapped length.
struct allocation {
  std::size_t bytes;   // what the caller asked for
  std::size_t mapped;  // 0 for a heap block, else the length of the mapping
};

// Guards the three maps, the mapping cache and its byte count. It is not recursive, so
// is_device_range, which locks it, must not be called by code that already holds it. The cache
// helpers and release do not lock and expect the caller to hold it.
std::mutex memory_mutex;
std::map<std::uintptr_t, allocation> allocations;
// Ordered from oldest to newest, since release appends and eviction takes the front. Each entry
// owns its mapping and is absent from allocations, so a cached block no longer counts as device
// memory.
std::vector<std::pair<void*, std::size_t>> mapping_cache;
// Sum of the lengths in mapping_cache. Each insertion or removal has to adjust it, or the eviction
// loops would stop too early or run on an empty vector.
std::size_t mapping_cache_bytes = 0;
std::map<std::uintptr_t, std::size_t> host_registrations;  // start -> bytes
std::map<void*, std::size_t> host_allocations;              // page-locked: start -> mapped length

// Changes only what cudaDevAttrIntegrated reports; nothing in the memory or copy paths reads it.
std::atomic<bool> discrete_device{switch_setting("CPU_CUDA_DISCRETE", false)};

// Worked out once, on first use: a machine with 2 GiB of memory gets 128 MiB, and from 4 GiB
// upward the 256 MiB ceiling applies. If sysconf gives no answer, the ceiling is used.
std::size_t cache_limit() {
  static const std::size_t limit = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return cache_ceiling_bytes;
    return std::min(cache_ceiling_bytes, static_cast<std::size_t>(pages) * static_cast<std::size_t>(page) /
                                             cache_share_of_memory);
  }();
  return limit;
}

// Needs a non-empty cache, because front() on an empty vector is undefined. The length is read for
// the byte count before the entry is erased.
void drop_oldest_mapping() {
  munmap(mapping_cache.front().first, mapping_cache.front().second);
  mapping_cache_bytes -= mapping_cache.front().second;
  mapping_cache.erase(mapping_cache.begin());
}

void drop_cached_mappings() {
  while (!mapping_cache.empty()) drop_oldest_mapping();
}

// Works for any non-zero step, not just powers of two: 300 with step 256 gives 512, and 512 stays
// 512.
std::size_t round_up(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

// Returns a mapping of exactly length bytes that starts on a 2 MiB boundary, or null. The length
// must already be a multiple of the page size; cudaMalloc passes multiples of 2 MiB.
void* map_huge(std::size_t length) {
  // Over-map by one huge page so that the start can be aligned to one.
  void* raw = mmap(nullptr, length + huge_page_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  // If raw starts 1 MiB past a boundary, aligned lies 1 MiB further on, and 1 MiB is cut off at
  // each end. If raw is already aligned, the head stays and the whole spare 2 MiB goes from the
  // tail.
  const std::uintptr_t aligned = round_up(start, huge_page_bytes);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + length;
  const std::uintptr_t raw_end = start + length + huge_page_bytes;
  if (raw_end > tail) munmap(reinterpret_cast<void*>(tail), raw_end - tail);
  // This is only a hint, so its result is ignored: without huge pages the mapping still works with
  // ordinary ones.
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

// Takes back a block from cudaMalloc, by free for heap memory, and by caching or unmapping for a
// mapping. The caller holds memory_mutex and removes the entry from allocations itself.
void release(void* pointer, const allocation& block) {
  if (block.mapped == 0) {
    std::free(pointer);
    return;
  }
  // A mapping larger than the whole limit would push out every other entry and then itself, so it
  // never enters the cache.
  if (block.mapped > cache_limit()) {
    munmap(pointer, block.mapped);
    return;
  }
  try {
    mapping_cache.emplace_back(pointer, block.mapped);
  } catch (const std::bad_alloc&) {  // no room to keep it: it goes now
    munmap(pointer, block.mapped);
    return;
  }
  // The new entry is added first and the oldest ones then make room. With a 256 MiB limit and two
  // cached mappings of 100 MiB, a third brings the total to 300, so the oldest goes and 200
  // remain. The new entry fits by itself, so it always survives this loop.
  mapping_cache_bytes += block.mapped;
  while (mapping_cache.size() > cached_mappings || mapping_cache_bytes > cache_limit()) drop_oldest_mapping();
}

// Only an exact length matches, so the length recorded for the new allocation is also the one to
// unmap later. Requests of 3 MiB and 3.5 MiB both round to 4 MiB and can share a mapping. The
// pages keep what the previous owner wrote; nothing clears them here.
void* reuse_mapping(std::size_t length) {
  const auto found = std::find_if(mapping_cache.begin(), mapping_cache.end(),
                                  [length](const auto& mapping) { return mapping.second == length; });
  if (found == mapping_cache.end()) return nullptr;
  void* pointer = found->first;
  mapping_cache_bytes -= found->second;
  mapping_cache.erase(found);
  return pointer;
}

// Declared after the mutex and the cache, so its destructor runs before theirs and can still use
// both.
struct memory_teardown {
  ~memory_teardown() {
    std::lock_guard<std::mutex> lock(memory_mutex);
    drop_cached_mappings();
  }
} release_cached_mappings_at_unload;

// Whether [pointer, pointer + bytes) lies inside one device allocation.
bool is_device_range(const void* pointer, std::size_t bytes) {
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  std::lock_guard<std::mutex> lock(memory_mutex);
  // upper_bound finds the first allocation that starts above the address, so the one before it is
  // the only one that can contain the address. No such predecessor means the address lies below
  // all device memory.
  auto after = allocations.upper_bound(address);
  if (after == allocations.begin()) return false;
  const auto& [start, block] = *std::prev(after);
  // Subtracting instead of adding keeps a huge byte count from wrapping round. In a 100-byte
  // block, a pointer at offset 60 may cover 40 bytes but not 41. The padding behind the requested
  // size counts as outside.
  return address - start <= block.bytes && bytes <= block.bytes - (address - start);
}

struct copy_job {
  char* destination;
  const char* source;
  std::size_t bytes;
};

// One task copies one 1 MiB piece at an offset computed from its number, so tasks never write the
// same bytes and can run in any order. For 4.5 MiB there are five tasks, and the last copies only
// 0.5 MiB.
void copy_chunk(void* context, int task, int) {
  const auto& job = *static_cast<const copy_job*>(context);
  const std::size_t begin = static_cast<std::size_t>(task) * copy_chunk_bytes;
  std::memcpy(job.destination + begin, job.source + begin, std::min(copy_chunk_bytes, job.bytes - begin));
}

struct fill_job {
  char* destination;
  int value;
  std::size_t bytes;
};

void fill_chunk(void* context, int task, int) {
  const auto& job = *static_cast<const fill_job*>(context);
  const std::size_t begin = static_cast<std::size_t>(task) * copy_chunk_bytes;
  std::memset(job.destination + begin, job.value, std::min(copy_chunk_bytes, job.bytes - begin));
}

void fill_bytes(void* destination, int value, std::size_t bytes) {
  if (bytes < parallel_copy_bytes) {
    std::memset(destination, value, bytes);
    return;
  }
  // The job lives on this stack frame and the tasks get a pointer to it, so run must not return
  // until the last task is done.
  fill_job job{static_cast<char*>(destination), value, bytes};
  pool().run(static_cast<int>((bytes + copy_chunk_bytes - 1) / copy_chunk_bytes), &fill_chunk, &job);
}

// Small copies stay on the calling thread; larger ones go to the pool, but only when the ranges
// are disjoint.
void copy_bytes(void* destination, const void* source, std::size_t bytes) {
  if (bytes < parallel_copy_bytes) {
    std::memmove(destination, source, bytes);
    return;
  }
  const auto* from = static_cast<const char*>(source);
  auto* to = static_cast<char*>(destination);
  // Chunks running in parallel could overwrite source bytes that another chunk has yet to read, so
  // an overlap of even one byte rules out the split.
  if (from < to + bytes && to < from + bytes) {  // overlapping ranges keep memmove's order
    std::memmove(destination, source, bytes);
    return;
  }
  copy_job job{to, from, bytes};
  pool().run(static_cast<int>((bytes + copy_chunk_bytes - 1) / copy_chunk_bytes), &copy_chunk, &job);
}

// Checks the stated kind against where both ranges really lie. A symbol counts as device memory
// without a lookup, since symbols are not in allocations. Takes memory_mutex for each looked-up
// range, so call it without the lock.
bool valid_direction(cudaMemcpyKind kind, const void* destination, std::size_t destination_bytes, bool destination_is_symbol,
                     const void* source, std::size_t source_bytes, bool source_is_symbol) {
  const bool destination_on_device = destination_is_symbol || is_device_range(destination, destination_bytes);
  const bool source_on_device = source_is_symbol || is_device_range(source, source_bytes);
  switch (kind) {
    case cudaMemcpyHostToHost: return !destination_on_device && !source_on_device;
    case cudaMemcpyHostToDevice: return destination_on_device && !source_on_device;
    case cudaMemcpyDeviceToHost: return !destination_on_device && source_on_device;
    case cudaMemcpyDeviceToDevice: return destination_on_device && source_on_device;
    // The default kind leaves the direction open, so any pair of locations is accepted.
    case cudaMemcpyDefault: return true;
  }
  return false;
}

}  // namespace

// Success leaves an earlier error in place; only cudaGetLastError clears it. Returning the
// argument lets callers record and return in one statement.
cudaError_t record(cudaError_t error) {
  if (error != cudaSuccess) last_error = error;
  return error;
}

// The environment is asked first, and a failure from there leaves the planned counter untouched.
// Callers test the result as a condition, which works because cudaSuccess is zero.
cudaError_t injected_failure(call_kind call) {
  std::lock_guard<std::mutex> lock(failures_mutex);
  if (const cudaError_t from_environment = failure_from_environment(call)) return from_environment;
  if (!any_failure_armed.load(std::memory_order_acquire)) return cudaSuccess;
  planned_failure& plan = failures[static_cast<std::size_t>(call)];
  if (!plan.armed) return cudaSuccess;
  if (plan.calls_to_pass > 0) {
    --plan.calls_to_pass;
    return cudaSuccess;
  }
  plan.armed = false;
  return plan.error;
}

// Copies into a symbol at an offset. A kind that cannot end on the device is an invalid direction,
// while a permitted kind that does not match where the source lies is an invalid value.
cudaError_t copy_to_symbol(void* symbol, std::size_t symbol_bytes, const void* source, std::size_t bytes,
                           std::size_t offset, cudaMemcpyKind kind) {
  return without_exceptions([&]() -> cudaError_t {
    if (const cudaError_t injected = injected_failure(call_kind::memcpy_to_symbol)) return record(injected);
    // The offset is checked first so that the subtraction cannot wrap. For a 64-byte symbol and
    // offset 48, 16 bytes pass and 17 are refused.
    if (source == nullptr || offset > symbol_bytes || bytes > symbol_bytes - offset) return record(cudaErrorInvalidValue);
    if (kind != cudaMemcpyHostToDevice && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault) {
      return record(cudaErrorInvalidMemcpyDirection);
    }
    if (!valid_direction(kind, symbol, bytes, true, source, bytes, false)) return record(cudaErrorInvalidValue);
    // Has to come before the bytes change, and after all checks, so that a rejected call returns
    // without it.
    finish_work_before(nullptr);
    std::memcpy(static_cast<char*>(symbol) + offset, source, bytes);
    return cudaSuccess;
  });
}

// Mirror of copy_to_symbol with the symbol as the source: the same bounds rule applies, and only
// kinds that can start on the device are accepted.
cudaError_t copy_from_symbol(void* destination, const void* symbol, std::size_t symbol_bytes, std::size_t bytes,
                             std::size_t offset, cudaMemcpyKind kind) {
  return without_exceptions([&]() -> cudaError_t {
    if (const cudaError_t injected = injected_failure(call_kind::memcpy_from_symbol)) return record(injected);
    if (destination == nullptr || offset > symbol_bytes || bytes > symbol_bytes - offset) {
      return record(cudaErrorInvalidValue);
    }
    if (kind != cudaMemcpyDeviceToHost && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault) {
      return record(cudaErrorInvalidMemcpyDirection);
    }
    if (!valid_direction(kind, destination, bytes, false, symbol, bytes, true)) return record(cudaErrorInvalidValue);
    finish_work_before(nullptr);
    std::memcpy(destination, static_cast<const char*>(symbol) + offset, bytes);
    return cudaSuccess;
  });
}

}  // namespace cpu_cuda::detail

using namespace cpu_cuda::detail;

// Serves requests below 2 MiB from the heap and larger ones from huge-page mappings, reused where
// possible. The output pointer is cleared before anything can fail, so after an error or a
// zero-byte request the caller holds null.
cudaError_t cudaMalloc(void** device_pointer, std::size_t bytes) {
  return without_exceptions([&]() -> cudaError_t {
    if (device_pointer == nullptr) return record(cudaErrorInvalidValue);
    *device_pointer = nullptr;
    if (const cudaError_t injected = injected_failure(call_kind::malloc)) return record(injected);
    if (bytes == 0) return cudaSuccess;
    std::lock_guard<std::mutex> lock(memory_mutex);
    // A mapped length of 0 marks a heap block, and allocate changes it only on the mapping path. A
    // 3 MiB request is recorded as bytes 3 MiB and mapped 4 MiB.
    allocation block{bytes, 0};
    void* pointer = nullptr;
    const auto allocate = [&] {
      // aligned_alloc expects a size that is a multiple of the alignment, so 300 bytes become 512.
      if (bytes < huge_page_bytes) return std::aligned_alloc(small_alignment, round_up(bytes, small_alignment));
      block.mapped = round_up(bytes, huge_page_bytes);
      void* reused = reuse_mapping(block.mapped);
      return reused != nullptr ? reused : map_huge(block.mapped);
    };
    pointer = allocate();
    if (pointer == nullptr && !mapping_cache.empty()) {  // what is kept for reuse goes before a failure
      drop_cached_mappings();
      // One retry only, now that the cached memory is back with the system. It helps small heap
      // requests as well as mappings.
      pointer = allocate();
    }
    if (pointer == nullptr) return record(cudaErrorMemoryAllocation);
    try {
      allocations.emplace(reinterpret_cast<std::uintptr_t>(pointer), block);
    } catch (const std::bad_alloc&) {
      // Without an entry in allocations the block could never be freed through cudaFree, so it is
      // given back before the exception travels on.
      release(pointer, block);
      throw;
    }
    *device_pointer = pointer;
    return cudaSuccess;
  });
}

cudaError_t cudaFree(void* device_pointer) {
  return without_exceptions([&]() -> cudaError_t {
    // Injection comes before the null check, so freeing null also uses up one of the calls to
    // pass.
    if (const cudaError_t injected = injected_failure(call_kind::free)) return record(injected);
    if (device_pointer == nullptr) return cudaSuccess;
    std::lock_guard<std::mutex> lock(memory_mutex);
    // Only the exact start address is accepted. A pointer into the middle of a block, or one
    // already freed and not handed out again, gives an invalid device pointer error.
    const auto found = allocations.find(reinterpret_cast<std::uintptr_t>(device_pointer));
    if (found == allocations.end()) return record(cudaErrorInvalidDevicePointer);
    // Must come before the erase, because release reads the block through the map entry.
    release(device_pointer, found->second);
    allocations.erase(found);
    return cudaSuccess;
  });
}

cudaError_t cudaMemcpy(void* destination, const void* source, std::size_t bytes, cudaMemcpyKind kind) {
  return without_exceptions([&]() -> cudaError_t {
    if (const cudaError_t injected = injected_failure(call_kind::memcpy)) return record(injected);
    // An empty copy succeeds before the pointers and the kind are looked at, so null pointers are
    // fine here.
    if (bytes == 0) return cudaSuccess;
    if (destination == nullptr || source == nullptr) return record(cudaErrorInvalidValue);
    // Relies on the enumerators being contiguous from host-to-host to default.
    if (kind < cudaMemcpyHostToHost || kind > cudaMemcpyDefault) return record(cudaErrorInvalidMemcpyDirection);
    if (!valid_direction(kind, destination, bytes, false, source, bytes, false)) return record(cudaErrorInvalidValue);
    finish_work_before(nullptr);
    copy_bytes(destination, source, bytes);
    return cudaSuccess;
  });
}

// Validates like cudaMemcpy, but checks the stream handle first, so a bad handle is an error even
// for zero bytes. With a null stream the copy is done before the call returns; otherwise it is
// passed to enqueue_copy.
cudaError_t cudaMemcpyAsync(void* destination, const void* source, std::size_t bytes, cudaMemcpyKind kind,
                            cudaStream_t stream) {
  return without_exceptions([&]() -> cudaError_t {
    if (const cudaError_t injected = injected_failure(call_kind::memcpy_async)) return record(injected);
    if (stream != nullptr && !is_stream(stream)) return record(cudaErrorInvalidResourceHandle);
    if (bytes == 0) return cudaSuccess;
    if (destination == nullptr || source == nullptr) return record(cudaErrorInvalidValue);
    if (kind < cudaMemcpyHostToHost || kind > cudaMemcpyDefault) return record(cudaErrorInvalidMemcpyDirection);
    if (!valid_direction(kind, destination, bytes, false, source, bytes, false)) return record(cudaErrorInvalidValue);
    if (stream == nullptr) {
      finish_work_before(nullptr);
      copy_bytes(destination, source, bytes);
    } else {
      enqueue_copy(stream, destination, source, bytes);
    }
    return cudaSuccess;
  });
}

cudaError_t cudaMemset(void* device_pointer, int value, std::size_t bytes) {
  return without_exceptions([&]() -> cudaError_t {
    if (bytes == 0) return cudaSuccess;
    // Rejects null and host pointers too, as neither lies in an allocation.
    if (!is_device_range(device_pointer, bytes)) return record(cudaErrorInvalidValue);
    finish_work_before(nullptr);
    fill_bytes(device_pointer, value, bytes);
    return cudaSuccess;
  });
}

// Reports the physical memory of the host, as device blocks come from there. Mappings kept in the
// cache are still held by the process and so do not count as free.
cudaError_t cudaMemGetInfo(std::size_t* free_bytes, std::size_t* total_bytes) {
  if (free_bytes == nullptr || total_bytes == nullptr) return record(cudaErrorInvalidValue);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  *total_bytes = static_cast<std::size_t>(sysconf(_SC_PHYS_PAGES)) * page;
  *free_bytes = static_cast<std::size_t>(sysconf(_SC_AVPHYS_PAGES)) * page;
  return cudaSuccess;
}

// Has no state; the single static instance exists to give callers a non-null handle.
struct cpu_cuda_mem_pool {};

cudaError_t cudaDeviceGetDefaultMemPool(cudaMemPool_t* pool, int device) {
  static cpu_cuda_mem_pool the_pool;
  if (pool == nullptr) return record(cudaErrorInvalidValue);
  if (device != 0) return record(cudaErrorInvalidDevice);
  *pool = &the_pool;
  return cudaSuccess;
}

// The handle is only checked for null, since there is one cache. Whole mappings go, oldest first,
// so less than the requested minimum may remain: with 40 and then 60 MiB cached and 50 to keep,
// both are dropped.
cudaError_t cudaMemPoolTrimTo(cudaMemPool_t pool, std::size_t min_bytes_to_keep) {
  if (pool == nullptr) return record(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> lock(memory_mutex);
  while (mapping_cache_bytes > min_bytes_to_keep) drop_oldest_mapping();
  return cudaSuccess;
}

cudaError_t cudaGetDeviceCount(int* count) {
  if (count == nullptr) return record(cudaErrorInvalidValue);
  *count = 1;
  return cudaSuccess;
}

cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attribute, int device) {
  return without_exceptions([&]() -> cudaError_t {
    if (value == nullptr) return record(cudaErrorInvalidValue);
    if (device != 0) return record(cudaErrorInvalidDevice);
    switch (attribute) {
      // Each pool worker counts as one multiprocessor, so the answer follows set_worker_count.
      case cudaDevAttrMultiProcessorCount: *value = pool().size(); return cudaSuccess;
      case cudaDevAttrIntegrated: *value = discrete_device.load(std::memory_order_relaxed) ? 0 : 1; return cudaSuccess;
      case cudaDevAttrCanMapHostMemory: *value = 1; return cudaSuccess;
      // Compute capability has no value here, so both cases leave the switch and end as an invalid
      // value.
      case cudaDevAttrComputeCapabilityMajor:
      case cudaDevAttrComputeCapabilityMinor: break;
    }
    return record(cudaErrorInvalidValue);
  });
}

// Records the range and gives a paging hint; it does not lock the pages. Ranges in the map never
// overlap, which is why checking the two neighbours is enough.
cudaError_t cudaHostRegister(void* host_pointer, std::size_t bytes, unsigned int flags) {
  return without_exceptions([&]() -> cudaError_t {
    static_cast<void>(flags);  // all registered memory is mapped here
    if (const cudaError_t injected = injected_failure(call_kind::host_register)) return record(injected);
    if (host_pointer == nullptr || bytes == 0) return record(cudaErrorInvalidValue);
    const auto start = reinterpret_cast<std::uintptr_t>(host_pointer);
    std::lock_guard<std::mutex> lock(memory_mutex);
    const auto after = host_registrations.lower_bound(start);
    // lower_bound also finds an entry with the same start, so registering a range twice is caught
    // here. Ranges that merely touch are allowed.
    const bool overlaps_next = after != host_registrations.end() && after->first < start + bytes;
    const bool overlaps_previous = after != host_registrations.begin() && std::prev(after)->first + std::prev(after)->second > start;
    if (overlaps_next || overlaps_previous) return record(cudaErrorHostMemoryAlreadyRegistered);
    host_registrations.emplace(start, bytes);
    // Kernels will sweep the range: ask for transparent huge pages on the
    // whole huge pages inside it, where the kernel offers them.
    const std::uintptr_t first = round_up(start, huge_page_bytes);
    // Rounds inwards so that memory outside the range gets no advice. For a range from 1 MiB to 6
    // MiB, the hint covers 2 to 6 MiB; a range without a whole huge page gets none.
    const std::uintptr_t last = (start + bytes) / huge_page_bytes * huge_page_bytes;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    return cudaSuccess;
  });
}

cudaError_t cudaHostUnregister(void* host_pointer) {
  return without_exceptions([&]() -> cudaError_t {
    std::lock_guard<std::mutex> lock(memory_mutex);
    // Needs the start address given to cudaHostRegister; an address inside the range is not found.
    if (host_registrations.erase(reinterpret_cast<std::uintptr_t>(host_pointer)) == 0) {
      return record(cudaErrorHostMemoryNotRegistered);
    }
    return cudaSuccess;
  });
}

cudaError_t cudaHostGetDevicePointer(void** device_pointer, void* host_pointer, unsigned int flags) {
  return without_exceptions([&]() -> cudaError_t {
    if (device_pointer == nullptr || flags != 0) return record(cudaErrorInvalidValue);
    *device_pointer = nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(host_pointer);
    std::lock_guard<std::mutex> lock(memory_mutex);
    // upper_bound makes an address equal to a start belong to its own entry. The end is exclusive,
    // so the byte just past a registration is refused.
    auto after = host_registrations.upper_bound(address);
    if (after == host_registrations.begin() || address >= std::prev(after)->first + std::prev(after)->second) {
      return record(cudaErrorInvalidValue);
    }
    *device_pointer = host_pointer;  // the device works in host memory
    return cudaSuccess;
  });
}

// Accepts the three known flags in any combination, but none of them changes the allocation. Zero
// bytes succeed with a null pointer.
cudaError_t cudaHostAlloc(void** host_pointer, std::size_t bytes, unsigned int flags) {
  return without_exceptions([&]() -> cudaError_t {
    if (host_pointer == nullptr) return record(cudaErrorInvalidValue);
    *host_pointer = nullptr;
    if (const cudaError_t injected = injected_failure(call_kind::host_alloc)) return record(injected);
    constexpr unsigned int known_flags = cudaHostAllocPortable | cudaHostAllocMapped | cudaHostAllocWriteCombined;
    if ((flags & ~known_flags) != 0) return record(cudaErrorInvalidValue);
    if (bytes == 0) return cudaSuccess;
    // With 4096-byte pages, 5000 bytes become 8192. The rounded length is stored because
    // cudaFreeHost unmaps by it.
    const std::size_t length = round_up(bytes, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    // Locked pages are resident: fault them all in now, as pinning does.
    void* pointer = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pointer == MAP_FAILED) return record(cudaErrorMemoryAllocation);
    std::lock_guard<std::mutex> lock(memory_mutex);
    try {
      host_allocations.emplace(pointer, length);
    } catch (const std::bad_alloc&) {
      munmap(pointer, length);
      throw;
    }
    *host_pointer = pointer;
    return cudaSuccess;
  });
}

cudaError_t cudaFreeHost(void* host_pointer) {
  return without_exceptions([&]() -> cudaError_t {
    if (host_pointer == nullptr) return cudaSuccess;
    std::lock_guard<std::mutex> lock(memory_mutex);
    // Looks only among blocks from cudaHostAlloc, so device memory and merely registered memory
    // are refused.
    const auto found = host_allocations.find(host_pointer);
    if (found == host_allocations.end()) return record(cudaErrorInvalidValue);
    munmap(found->first, found->second);
    host_allocations.erase(found);
    return cudaSuccess;
  });
}

// Reads and resets, so a second call in a row returns success; cudaPeekAtLastError leaves the
// value in place.
cudaError_t cudaGetLastError() {
  const cudaError_t error = last_error;
  last_error = cudaSuccess;
  return error;
}

cudaError_t cudaPeekAtLastError() { return last_error; }

// Returns string literals, which the caller must not free. Values matching no case reach the last
// return.
const char* cudaGetErrorString(cudaError_t error) {
  switch (error) {
    case cudaSuccess: return "no error";
    case cudaErrorInvalidValue: return "invalid argument";
    case cudaErrorMemoryAllocation: return "out of memory";
    case cudaErrorInvalidConfiguration: return "invalid configuration argument";
    case cudaErrorInvalidSymbol: return "invalid device symbol";
    case cudaErrorInvalidDevicePointer: return "invalid device pointer";
    case cudaErrorInvalidMemcpyDirection: return "invalid copy direction";
    case cudaErrorInvalidDevice: return "invalid device ordinal";
    case cudaErrorInvalidResourceHandle: return "invalid resource handle";
    case cudaErrorHostMemoryAlreadyRegistered: return "part or all of the requested memory range is already mapped";
    case cudaErrorHostMemoryNotRegistered: return "pointer does not correspond to a registered memory region";
    case cudaErrorLaunchFailure: return "unspecified launch failure";
    case cudaErrorOperatingSystem: return "cannot start a worker thread";
    case cudaErrorUnknown: return "unknown error";
    case cudaErrorNoKernelImageForDevice: return "no kernel image is available for execution on the device";
    case cudaErrorIllegalAddress: return "an illegal memory access was encountered";
  }
  return "unrecognized error code";
}

namespace cpu_cuda::testing {

// Replaces any earlier plan for the same kind. With calls_to_pass at 2, two calls succeed, the
// third returns the error and the fourth succeeds again.
void fail_call(runtime_call call, cudaError_t error, int calls_to_pass) {
  std::lock_guard<std::mutex> lock(failures_mutex);
  failures[static_cast<std::size_t>(call)] = planned_failure{true, calls_to_pass, error};
  any_failure_armed.store(true, std::memory_order_release);
}

// Removes the plans from fail_call only; a failure set through CPU_CUDA_FAIL stays in force.
void clear_failures() {
  std::lock_guard<std::mutex> lock(failures_mutex);
  failures.fill(planned_failure{});
  any_failure_armed.store(false, std::memory_order_release);
}

// Freed blocks waiting in the mapping cache are not counted, so zero means that the callers have
// freed everything.
int live_allocations() {
  std::lock_guard<std::mutex> lock(memory_mutex);
  return static_cast<int>(allocations.size());
}

int live_host_registrations() {
  std::lock_guard<std::mutex> lock(memory_mutex);
  return static_cast<int>(host_registrations.size());
}

int live_host_allocations() {
  std::lock_guard<std::mutex> lock(memory_mutex);
  return static_cast<int>(host_allocations.size());
}

void set_discrete_device(bool discrete) { discrete_device.store(discrete, std::memory_order_relaxed); }

std::size_t cached_bytes() {
  std::lock_guard<std::mutex> lock(memory_mutex);
  return mapping_cache_bytes;
}

std::size_t cache_limit_bytes() { return cache_limit(); }

void set_worker_count(int workers) { rebuild_pool(workers); }
int worker_count() { return pool().size(); }

}  // namespace cpu_cuda::testing

kiv_worker_pool& cpu_cuda::host_workers() { return cpu_cuda::detail::pool(); }
