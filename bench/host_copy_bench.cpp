// The fronts' copy of a device result into a fresh host array on a discrete
// device (the stand-in told to report one): the chunked copy through the
// ring, against a plain copy of the same buffer by all cores in the same run.
// Both allocate the fresh array, copy into it and free it, as a call does
// with its result; the ratio of the two is the figure that matters. The
// plain copy runs twice: into the array as the allocator gives it, and with
// huge pages asked for, as the chunked path asks.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstdint>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "cpu_cuda/testing.h"
#include "kiv_engine_host_copy.h"
#include "kiv_worker_pool.h"

namespace {

constexpr std::size_t result_values = std::size_t{4096} * 4096;
constexpr std::size_t result_bytes = result_values * sizeof(double);
constexpr std::size_t page_bytes = 4096;
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

struct device_result {
  device_result() {
    if (cudaMalloc(&data, result_bytes) != cudaSuccess) throw std::runtime_error("cudaMalloc failed");
    cudaMemset(data, 0x3f, result_bytes);  // resident, and not the shared zero page
  }
  ~device_result() { cudaFree(data); }
  char* data = nullptr;
};

struct plain_copy {
  char* destination;
  const char* source;
  std::size_t part;
};

void ask_for_huge_pages(double* fresh) {
  const auto start = reinterpret_cast<std::uintptr_t>(fresh);
  const std::uintptr_t first = (start + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
  const std::uintptr_t last = (start + result_bytes) / huge_page_bytes * huge_page_bytes;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void copy_part(void* context, int task, int) {
  const auto& copy = *static_cast<const plain_copy*>(context);
  const std::size_t begin = static_cast<std::size_t>(task) * copy.part;
  if (begin < result_bytes) {
    std::memcpy(copy.destination + begin, copy.source + begin, std::min(copy.part, result_bytes - begin));
  }
}

// Argument 1: the fresh array in huge pages (asked for as the chunked path
// does), 0: as the allocator gives it.
void BM_plain_parallel_copy(benchmark::State& state) {
  const bool huge_pages = state.range(0) == 1;
  device_result device;
  kiv_worker_pool workers(kiv_cores_available());
  const auto tasks = static_cast<std::size_t>(workers.size());
  const std::size_t part = (result_bytes / tasks + page_bytes - 1) / page_bytes * page_bytes;
  for (auto _ : state) {
    double* fresh = std::allocator<double>().allocate(result_values);
    if (huge_pages) ask_for_huge_pages(fresh);
    plain_copy copy{reinterpret_cast<char*>(fresh), device.data, part};
    workers.run(static_cast<int>((result_bytes + part - 1) / part), &copy_part, &copy);
    benchmark::DoNotOptimize(fresh);
    std::allocator<double>().deallocate(fresh, result_values);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * result_bytes));
}

// The fill writes the kept device buffer once, so that every copy reads resident pages.
struct fill_state {
  mutable bool filled = false;
};

kiv_engine_outcome fill_once(const void* context, void* device) {
  const auto& state = *static_cast<const fill_state*>(context);
  if (!state.filled) cudaMemset(device, 0x3f, result_bytes);
  state.filled = true;
  return {};
}

void BM_chunked_copy(benchmark::State& state) {
  cpu_cuda::testing::set_discrete_device(true);
  const fill_state fill;
  for (auto _ : state) {
    double* fresh = std::allocator<double>().allocate(result_values);
    if (kiv_engine_fill_and_copy(result_bytes, fresh, &fill_once, &fill).failed()) {
      state.SkipWithError("the chunked copy failed");
    }
    benchmark::DoNotOptimize(fresh);
    std::allocator<double>().deallocate(fresh, result_values);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * result_bytes));
  kiv_engine_release_kept();
  cpu_cuda::testing::set_discrete_device(false);
}

}  // namespace

// Twice, interleaved, since the machine is noisy.
BENCHMARK(BM_plain_parallel_copy)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chunked_copy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plain_parallel_copy)->Name("again/BM_plain_parallel_copy")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chunked_copy)->Name("again/BM_chunked_copy")->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
