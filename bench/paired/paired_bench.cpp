// Two builds of the library in one process, their launches interleaved:
// the build a change starts from and the changed one, each a shared object
// of build_shim.h's functions. Google Benchmark runs 31 repetitions of every
// case in random order (--benchmark_enable_random_interleaving), and the
// table at the end gives the ratios of their medians: the speed-up of the
// new build, each build against a parallel memset of the same bytes, and a
// target against another.
//
//   paired_bench BASE.so NEW.so [benchmark flags]
//
// The one-core cases ("one_core", "target") run on one worker: pin the
// process to one core (taskset -c N) for them, and run the "all_cores"
// cases without it (bench/paired/run.sh does both).
#include <benchmark/benchmark.h>
#include <hwy/targets.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "build_loader.h"

namespace {

std::vector<kiv_build> builds;  // base, new

const char* const distribution_names[] = {"uniform", "exponential", "normal"};

// A launch of one build; `targets` 0 leaves Highway's choice.
void BM_fill(benchmark::State& state, int b, kiv_build_fill fill, int workers, long long targets) {
  const kiv_build& on = builds[static_cast<std::size_t>(b)];
  const long long bytes = fill.values * (fill.doubles ? 8 : 4);
  void* out = on.alloc(bytes);
  if (out == nullptr) {
    state.SkipWithError("no memory");
    return;
  }
  on.workers(workers);
  on.targets(targets);
  on.seed(0);
  for (auto _ : state) {
    if (on.launch(&fill, out) != 0) {
      state.SkipWithError("the launch failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  on.targets(0);
  on.workers(0);
  on.free(out);
  state.SetItemsProcessed(state.iterations() * fill.values);
}

void BM_memset(benchmark::State& state, long long bytes) {
  const kiv_build& on = builds.back();
  void* out = on.alloc(bytes);
  on.workers(0);
  for (auto _ : state) {
    on.memset(out, bytes);
    benchmark::ClobberMemory();
  }
  on.free(out);
  state.SetBytesProcessed(state.iterations() * bytes);
}

constexpr int repetitions = 31;

// Repetitions of at least some milliseconds each, so that a repetition's
// median is not the timer's.
benchmark::internal::Benchmark* shaped(benchmark::internal::Benchmark* b, long long values) {
  const long long iterations = std::max(1ll, (1ll << 22) / values);
  return b->Iterations(iterations)->Repetitions(repetitions)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
      benchmark::kMicrosecond);
}

std::string fill_name(const kiv_build_fill& fill) {
  return std::string(distribution_names[fill.distribution]) + (fill.doubles ? "<double>" : "<float>") +
         (fill.threads == 1 ? "/staged/" : "/direct/") + std::to_string(fill.values);
}

// Direct: 64 threads a block, at least 64 values a thread, at most 256
// blocks. Staged: 256 blocks.
kiv_build_fill shape(int distribution, bool doubles, bool staged, long long values) {
  const int blocks = staged ? 256 : static_cast<int>(std::min(256ll, values / (64 * 64)));
  return {distribution, doubles ? 1 : 0, blocks, staged ? 1 : 64, values};
}

// name/build -> the pair of both builds' names
std::vector<std::string> pair_names;

void add_pair(const std::string& name, kiv_build_fill fill, int workers, long long targets) {
  for (int b = 0; b < 2; ++b) {
    shaped(benchmark::RegisterBenchmark((name + "/" + builds[static_cast<std::size_t>(b)].name).c_str(), BM_fill, b,
                                        fill, workers, targets),
           fill.values);
  }
  pair_names.push_back(name);
}

struct target_choice {
  const char* name;
  long long mask;
};

void register_cases() {
  const long long supported = hwy::SupportedTargets();
  std::vector<target_choice> targets = {{"best", 0}};
  if ((supported & HWY_AVX3) && (supported & HWY_AVX2)) targets.push_back({"AVX2", HWY_AVX2});
  for (const auto& target : targets) {
    for (long long values : {1ll << 16, 1ll << 24}) {
      for (int distribution = 0; distribution < 3; ++distribution) {
        for (bool doubles : {true, false}) {
          for (bool staged : {false, true}) {
            const kiv_build_fill fill = shape(distribution, doubles, staged, values);
            add_pair(std::string("one_core/") + target.name + "/" + fill_name(fill), fill, 1, target.mask);
          }
        }
      }
    }
  }
  // Targets without FMA against AVX2, one core.
  for (const target_choice target : {target_choice{"AVX2", HWY_AVX2}, target_choice{"SSE4", HWY_SSE4},
                                     target_choice{"SSSE3", HWY_SSSE3}}) {
    if (!(supported & target.mask)) continue;
    for (int distribution : {0, 2}) {
      const kiv_build_fill fill = shape(distribution, true, false, 1ll << 22);
      add_pair(std::string("target/") + target.name + "/" + fill_name(fill), fill, 1, target.mask);
    }
    for (int distribution : {1, 2}) {  // floats, whose transforms may take the rounding test
      const kiv_build_fill fill = shape(distribution, false, false, 1ll << 22);
      add_pair(std::string("target/") + target.name + "/" + fill_name(fill), fill, 1, target.mask);
    }
  }
  // All cores against a memset of the same bytes.
  const long long all = 1ll << 26;
  for (bool doubles : {true, false}) {
    const long long bytes = all * (doubles ? 8 : 4);
    shaped(benchmark::RegisterBenchmark(("all_cores/memset/" + std::to_string(bytes)).c_str(), BM_memset, bytes),
           all);
    for (int distribution = 0; distribution < 3; ++distribution) {
      for (bool staged : {false, true}) {
        if (staged && distribution != 0) continue;
        const kiv_build_fill fill = shape(distribution, doubles, staged, all);
        add_pair("all_cores/" + fill_name(fill), fill, 0, 0);
      }
    }
  }
}

// The medians of every case, kept for the table at the end.
class median_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

void print_ratios(const std::map<std::string, double>& medians) {
  const auto find = [&](const std::string& name) {
    const auto it = medians.find(name);
    return it == medians.end() ? -1.0 : it->second;
  };
  std::printf("\nMedians of %d interleaved repetitions (us), and their ratios\n", repetitions);
  std::printf("%-52s %12s %12s %9s %10s %10s\n", "case", builds[0].name.c_str(), builds[1].name.c_str(), "speed-up",
              "base/memset", "new/memset");
  for (const std::string& name : pair_names) {
    const double base = find(name + "/" + builds[0].name);
    const double changed = find(name + "/" + builds[1].name);
    if (base < 0 || changed < 0) continue;
    std::printf("%-52s %12.2f %12.2f %9.3f", name.c_str(), base, changed, base / changed);
    if (name.rfind("all_cores/", 0) == 0) {
      const bool doubles = name.find("<double>") != std::string::npos;
      const double memset = find("all_cores/memset/" + std::to_string((1ll << 26) * (doubles ? 8 : 4)));
      if (memset > 0) std::printf(" %10.3f %10.3f", base / memset, changed / memset);
    }
    std::printf("\n");
  }
  // Each target's per-core time against AVX2's.
  for (const char* distribution : {"uniform<double>", "normal<double>", "exponential<float>", "normal<float>"}) {
    const std::string tail = std::string("/") + distribution + "/direct/" + std::to_string(1ll << 22);
    for (const auto& b : builds) {
      const double avx2 = find("target/AVX2" + tail + "/" + b.name);
      for (const char* target : {"SSE4", "SSSE3"}) {
        const double t = find(std::string("target/") + target + tail + "/" + b.name);
        if (avx2 > 0 && t > 0) {
          std::printf("%s %s: %s / AVX2 = %.2f\n", b.name.c_str(), distribution, target, t / avx2);
        }
      }
    }
    // The changed build's targets against the base's AVX2.
    const double base_avx2 = find("target/AVX2" + tail + "/" + builds[0].name);
    for (const char* target : {"SSE4", "SSSE3"}) {
      const double t = find(std::string("target/") + target + tail + "/" + builds[1].name);
      if (base_avx2 > 0 && t > 0) {
        std::printf("%s %s: %s / %s AVX2 = %.2f\n", builds[1].name.c_str(), distribution, target,
                    builds[0].name.c_str(), t / base_avx2);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BASE.so NEW.so [benchmark flags]\n", argv[0]);
    return 2;
  }
  try {
    builds.push_back(kiv_load_build("base", argv[1]));
    builds.push_back(kiv_load_build("new", argv[2]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::vector<char*> args = {argv[0]};
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  register_cases();
  median_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter.medians);
  benchmark::Shutdown();
  return 0;
}
