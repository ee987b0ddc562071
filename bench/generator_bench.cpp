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

BENCHMARK(BM_memset)->Arg(std::int64_t{8} << 24)->Arg(std::int64_t{4} << 24)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_generate<double, kiv_gpu_mrg32k3a_uniform<double>>)->Apply(sizes);
BENCHMARK(BM_generate<float, kiv_gpu_mrg32k3a_uniform<float>>)->Apply(sizes);
BENCHMARK(BM_generate<double, kiv_gpu_mrg32k3a_exponential<double>>)->Apply(sizes);
BENCHMARK(BM_generate<float, kiv_gpu_mrg32k3a_exponential<float>>)->Apply(sizes);
BENCHMARK(BM_generate<double, kiv_gpu_mrg32k3a_normal<double>>)->Apply(sizes);
BENCHMARK(BM_generate<float, kiv_gpu_mrg32k3a_normal<float>>)->Apply(sizes);

#if !KIV_PLATFORM_CUDA
// The stand-in on one worker: the time per value of one core.
template <typename T, void (*Launch)(int, int, int, T*)>
void BM_generate_one_worker(benchmark::State& state) {
  cpu_cuda::testing::set_worker_count(1);
  BM_generate<T, Launch>(state);
  cpu_cuda::testing::set_worker_count(0);
}
void one_worker_size(benchmark::internal::Benchmark* b) {
  b->Args({std::int64_t{1} << 22, 0})->Args({std::int64_t{1} << 22, 1})->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_generate_one_worker<double, kiv_gpu_mrg32k3a_uniform<double>>)->Apply(one_worker_size);
BENCHMARK(BM_generate_one_worker<double, kiv_gpu_mrg32k3a_normal<double>>)->Apply(one_worker_size);
#endif

// The smallest entry-point call: 16384 values, one per thread.
void BM_smallest_launch(benchmark::State& state) {
  buffer<double> out(16384);
  kiv_gpu_mrg32k3a_init(seed1, seed2, 0);
  for (auto _ : state) {
    kiv_gpu_mrg32k3a_uniform<double>(256, 64, 1, out.data);
    benchmark::ClobberMemory();
  }
  report(state, 16384);
}
BENCHMARK(BM_smallest_launch)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
