// Seeding and generation on the current platform, with a memset of the same
// buffer as the bandwidth baseline of the same run. Values per second are the
// "items" rate; the time per value per core is cores / rate.
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "kiv_gpu_rng_lib.h"
#if !KIV_PLATFORM_CUDA
#include "cpu_cuda/testing.h"
#endif

namespace {

unsigned int seed1[3] = {12345, 12345, 12345};
unsigned int seed2[3] = {12345, 12345, 12345};

void BM_init(benchmark::State& state) {
  unsigned long long offset = 0x123456789abcdefull;
  for (auto _ : state) {
    kiv_gpu_mrg32k3a_init(seed1, seed2, offset++);
  }
}
BENCHMARK(BM_init);

template <typename T>
struct buffer {
  explicit buffer(std::size_t count) : count(count) {
    if (cudaMalloc(&data, count * sizeof(T)) != cudaSuccess) throw std::runtime_error("cudaMalloc failed");
    cudaMemset(data, 0, count * sizeof(T));  // fault the pages in once: the benchmarks time a warm buffer
  }
  ~buffer() { cudaFree(data); }
  std::size_t count;
  T* data = nullptr;
};

void report(benchmark::State& state, std::size_t values) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values));
}

// Direct layout as the entry points launch it: 256 blocks of 64 threads.
// Staged layout: 256 blocks of values/256 numbers each.
template <typename T, void (*Launch)(int, int, int, T*)>
void BM_generate(benchmark::State& state) {
  const std::size_t values = static_cast<std::size_t>(state.range(0));
  const bool staged = state.range(1) == 1;
  buffer<T> out(values);
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0);
  const int nb = 256;
  const int nt = staged ? 1 : 64;
  const int np = static_cast<int>(staged ? values / nb : values / (nb * 64));
  for (auto _ : state) {
    Launch(nb, nt, np, out.data);
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
  state.SetLabel(staged ? "staged" : "direct");
  report(state, values);
}

void BM_memset(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  buffer<char> out(bytes);
  for (auto _ : state) {
    cudaMemset(out.data, 1, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t values : {std::int64_t{1} << 24, std::int64_t{1} << 26}) {
    b->Args({values, 0});
    b->Args({values, 1});
  }
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_memset)->Arg(std::int64_t{8} << 26)->Arg(std::int64_t{4} << 26)->Arg(std::int64_t{8} << 24)->Arg(std::int64_t{4} << 24)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_generate<double, kiv_gpu_mrg32k3a_uniform<double>>)->Apply(sizes);
BENCHMARK(BM_generate<float, kiv_gpu_mrg32k3a_uniform<float>>)->Apply(sizes);
BENCHMARK(BM_generate<double, kiv_gpu_mrg32k3a_exponential<double>>)->Apply(sizes);
BENCHMARK(BM_generate<float, kiv_gpu_mrg32k3a_exponential<float>>)->Apply(sizes);
BENCHMARK(BM_generate<double, kiv_gpu_mrg32k3a_normal<double>>)->Apply(sizes);
BENCHMARK(BM_generate<float, kiv_gpu_mrg32k3a_normal<float>>)->Apply(sizes);

#if !KIV_PLATFORM_CUDA
// The stand-in with a given number of workers (0: one per core), through the
// lane kernels or one thread at a time (range 2: 1 for lanes).
template <typename T, void (*Launch)(int, int, int, T*)>
void BM_generate_workers(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(2));
  cpu_cuda::testing::set_worker_count(workers);
  cpu_cuda::testing::set_lanes(state.range(3) == 1);
  BM_generate<T, Launch>(state);
  state.SetLabel(std::string(state.range(1) == 1 ? "staged" : "direct") + (state.range(3) == 1 ? " lanes" : " one thread") +
                 ", " + std::to_string(cpu_cuda::testing::worker_count()) + " workers");
  state.counters["ns_per_value"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
  cpu_cuda::testing::set_lanes(true);
  cpu_cuda::testing::set_worker_count(0);
}
// One worker: lanes against one thread at a time, in the same run.
void one_worker(benchmark::internal::Benchmark* b) {
  for (int staged : {0, 1})
    for (int lanes : {0, 1}) b->Args({std::int64_t{1} << 22, staged, 1, lanes});
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}
// The scaling curve: 1, 2, 4, 8 and all workers, at 2^24 and 2^26 values in
// the direct layout, the sizes at which the stores may stream past the
// caches (kiv_lanes_stream_workers): against BM_memset of the same bytes.
void scaling(benchmark::internal::Benchmark* b) {
  for (std::int64_t values : {std::int64_t{1} << 24, std::int64_t{1} << 26})
    for (int workers : {1, 2, 4, 8, 0}) b->Args({values, 0, workers, 1});
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_generate_workers<double, kiv_gpu_mrg32k3a_uniform<double>>)->Name("one_worker/uniform<double>")->Apply(one_worker);
BENCHMARK(BM_generate_workers<double, kiv_gpu_mrg32k3a_normal<double>>)->Name("one_worker/normal<double>")->Apply(one_worker);
BENCHMARK(BM_generate_workers<double, kiv_gpu_mrg32k3a_exponential<double>>)->Name("one_worker/exponential<double>")->Apply(one_worker);
BENCHMARK(BM_generate_workers<double, kiv_gpu_mrg32k3a_uniform<double>>)->Name("scaling/uniform<double>")->Apply(scaling);
BENCHMARK(BM_generate_workers<double, kiv_gpu_mrg32k3a_normal<double>>)->Name("scaling/normal<double>")->Apply(scaling);
BENCHMARK(BM_generate_workers<double, kiv_gpu_mrg32k3a_exponential<double>>)->Name("scaling/exponential<double>")->Apply(scaling);
BENCHMARK(BM_generate_workers<float, kiv_gpu_mrg32k3a_exponential<float>>)->Name("scaling/exponential<float>")->Apply(scaling);
#endif

// The smallest entry-point call, 256 blocks of 64 threads with one value
// each, against the same 16384 values from 16 blocks of 16 values a thread.
template <void (*Launch)(int, int, int, double*)>
void BM_small_launch(benchmark::State& state) {
  buffer<double> out(16384);
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0);
  const int nb = static_cast<int>(state.range(0));
  const int np = 16384 / (nb * 64);
  for (auto _ : state) {
    Launch(nb, 64, np, out.data);
    benchmark::ClobberMemory();
  }
  report(state, 16384);
}
BENCHMARK(BM_small_launch<kiv_gpu_mrg32k3a_uniform<double>>)->Name("small_launch/uniform<double>")->Arg(256)->Arg(16)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_small_launch<kiv_gpu_mrg32k3a_normal<double>>)->Name("small_launch/normal<double>")->Arg(256)->Arg(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
