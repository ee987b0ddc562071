#include "kiv_engine.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kiv_engine_core.h"
#include "kiv_engine_host_copy.h"
#include "kiv_gpu_rng_kernels.h"
#include "kiv_mrg32k3a_tables.h"
#if !KIV_PLATFORM_CUDA
#include "cpu_cuda/lane_blocks.h"
#include "cpu_cuda/settings.h"
#include "kiv_gpu_rng_lanes.h"
#include "kiv_mrg32k3a.h"
#endif

namespace {

// A staged block of 64 threads with 16 values each. A staged launch rounds
// each thread's count up to a multiple of 16 and drops what lies past
// nb * np, so launches of whole such blocks draw nothing they drop and keep
// every element index below nb * np.
constexpr std::size_t block_unit = 1024;
constexpr std::size_t largest_block_units = 64;
constexpr std::size_t blocks_for_balance = 256;
// Values a piece of a sequence fill writes at most: in place (some 30 ms of
// work on 15 cores, so that a stop is heard soon; smaller pieces cost more
// in the tail of each piece's launch, when workers wait for the last blocks
// of it), or through a device buffer, whose pieces of doubles fit the
// largest buffer it keeps.
constexpr std::size_t in_place_piece = std::size_t{1} << 26;
constexpr std::size_t buffered_piece = kiv_engine_kept_device_ceiling / sizeof(double);  // 2^25
constexpr int direct_threads_limit = 1024;

// The combined outputs come from uniform doubles (mrg32k3a_combined_output)
// in pieces of this many values.
constexpr std::size_t combined_piece = std::size_t{1} << 20;

std::size_t element_bytes(int element) { return element == KIV_ENGINE_DOUBLE ? sizeof(double) : sizeof(float); }

kiv_engine_outcome bad_plan(const std::string& what) { return {KIV_ENGINE_BAD_PLAN, what}; }

kiv_engine_outcome check(const kiv_engine_plan& plan, std::size_t& values) {
  if (plan.distribution < KIV_ENGINE_UNIFORM || plan.distribution > KIV_ENGINE_COMBINED) {
    return bad_plan("the distribution is " + std::to_string(plan.distribution) + "; expected 0 to 3");
  }
  if (plan.element < KIV_ENGINE_FLOAT || plan.element > KIV_ENGINE_UINT32) {
    return bad_plan("the element type is " + std::to_string(plan.element) + "; expected 0 to 2");
  }
  if ((plan.distribution == KIV_ENGINE_COMBINED) != (plan.element == KIV_ENGINE_UINT32)) {
    return bad_plan("the combined output comes as uint32, and only it");
  }
  const std::size_t limit = std::min<unsigned long long>(kiv_gpu_mrg32k3a_max_elements - 1,
                                                         std::numeric_limits<std::size_t>::max() / sizeof(double));
  if (plan.layout == KIV_ENGINE_DIRECT) {
    if (plan.nb < 0 || plan.nt < 2 || plan.nt > direct_threads_limit || plan.np < 0) {
      return bad_plan("the direct layout needs nb >= 0, nt from 2 to 1024 and np >= 0");
    }
    const unsigned long long n = 1ull * static_cast<unsigned int>(plan.nb) * static_cast<unsigned int>(plan.nt);
    if (n >= kiv_gpu_mrg32k3a_max_threads || n * static_cast<unsigned int>(plan.np) > limit) {
      return bad_plan("the direct layout's threads or values exceed what a launch holds");
    }
    values = static_cast<std::size_t>(n * static_cast<unsigned int>(plan.np));
    return {};
  }
  if (plan.layout != KIV_ENGINE_SEQUENCE) {
    return bad_plan("the layout is " + std::to_string(plan.layout) + "; expected 0 or 1");
  }
  if (plan.count > limit) return bad_plan("the sequence's count exceeds what the engine fills at once");
  if (plan.count != 0 && plan.count - 1 > std::numeric_limits<unsigned long long>::max() - plan.offset) {
    return bad_plan("the sequence runs past position 2^64 - 1");
  }
  values = static_cast<std::size_t>(plan.count);
  return {};
}

// One launch from a start state advanced by `offset` steps.
struct launch_step {
  unsigned long long offset;
  int nb, nt, np;
  std::size_t first;  // element of the device buffer it writes from
};

// The build names the architectures it compiles for (lib/CMakeLists.txt).
#ifndef KIV_CUDA_ARCHITECTURES
#if KIV_PLATFORM_CUDA
#define KIV_CUDA_ARCHITECTURES "that this build was given"
#else
#define KIV_CUDA_ARCHITECTURES "none (the CPU build)"
#endif
#endif

// What the user can do about a failed launch: a build without code for the
// GPU is rebuilt for it; after an error that leaves the device unusable for
// the process, only a new session uses the GPU again.
kiv_engine_outcome launch_failure(cudaError_t error) {
  kiv_engine_outcome failure = kiv_engine_device_failure("cannot generate the values", error);
  if (error == cudaErrorNoKernelImageForDevice) {
    int major = 0, minor = 0;
    std::string capability = "unknown";
    if (cudaDeviceGetAttribute(&major, cudaDevAttrComputeCapabilityMajor, 0) == cudaSuccess &&
        cudaDeviceGetAttribute(&minor, cudaDevAttrComputeCapabilityMinor, 0) == cudaSuccess) {
      capability = std::to_string(major) + "." + std::to_string(minor);
    }
    cudaGetLastError();
    failure.text += ". This GPU has compute capability " + capability +
                    "; the build holds code for the architectures " KIV_CUDA_ARCHITECTURES
                    ". Build for this GPU as the README says (\"Building for a GPU\"), for example with "
                    "-DCMAKE_CUDA_ARCHITECTURES=" +
                    (major > 0 ? std::to_string(major * 10 + minor) : std::string("<capability without the dot>")) +
                    "-real";
  } else if (error == cudaErrorLaunchFailure || error == cudaErrorIllegalAddress) {
    failure.text += ". The GPU cannot be used again in this session: restart it (Octave or MATLAB) to use the GPU";
  }
  return failure;
}

// The stop callback is the caller's code: what it throws ends the fill as a
// stop, and goes no further.
kiv_engine_outcome asked_to_stop(const kiv_engine_plan& plan) {
  if (plan.stop_requested == nullptr) return {};
  try {
    if (plan.stop_requested(plan.stop_context) == 0) return {};
  } catch (...) {
    return {KIV_ENGINE_INTERRUPTED, "the stop callback threw"};
  }
  return {KIV_ENGINE_INTERRUPTED, "interrupted"};
}

// The launches of a piece, one after the other; a stop is asked between them.
template <distribution_types D, typename T>
kiv_engine_outcome run(const kiv_engine_plan& plan, const launch_step* steps, int count, void* device) {
  for (int k = 0; k < count; ++k) {
    const launch_step& step = steps[k];
    if (k > 0) {
      if (kiv_engine_outcome stop = asked_to_stop(plan); stop.failed()) return stop;
    }
    if (step.nb == 0 || step.np == 0) continue;
    unsigned int v1[3] = {plan.seed1[0], plan.seed1[1], plan.seed1[2]};
    unsigned int v2[3] = {plan.seed2[0], plan.seed2[1], plan.seed2[2]};
    mrg32k3a_host_advance(v1, v2, step.offset);
    int failed_upload = 0;
    cudaError_t error = kiv_gpu_mrg32k3a_upload(v1, v2, &failed_upload);
    if (error != cudaSuccess) return kiv_engine_device_failure("cannot seed the generator", error);
    error = kiv_gpu_mrg32k3a_run<D, T>(step.nb, step.nt, step.np, static_cast<T*>(device) + step.first);
    if (error != cudaSuccess) return launch_failure(error);
  }
  return {};
}

using run_function = kiv_engine_outcome (*)(const kiv_engine_plan&, const launch_step*, int, void*);

template <typename T>
run_function run_for(int distribution) {
  if (distribution == KIV_ENGINE_EXPONENTIAL) return &run<EXPONENTIAL, T>;
  if (distribution == KIV_ENGINE_NORMAL) return &run<NORMAL, T>;
  return &run<UNIFORM, T>;
}

struct piece {
  const kiv_engine_plan* plan;
  run_function run;
  const launch_step* steps;
  int count;
};

kiv_engine_outcome run_piece(const void* context, void* device) {
  const auto& p = *static_cast<const piece*>(context);
  return p.run(*p.plan, p.steps, p.count, device);
}

bool works_in_host_memory() {
  int integrated = 0;
  int can_map = 0;
  if (cudaDeviceGetAttribute(&integrated, cudaDevAttrIntegrated, 0) != cudaSuccess ||
      cudaDeviceGetAttribute(&can_map, cudaDevAttrCanMapHostMemory, 0) != cudaSuccess) {
    cudaGetLastError();  // no answer: take the path that works on every device
    return false;
  }
  return integrated != 0 && can_map != 0;
}

// The result mapped for the device until the fill leaves, however it leaves.
struct registration {
  void* host;
  ~registration() {
    cudaDeviceSynchronize();  // no launch may still write into it
    cudaHostUnregister(host);
    cudaGetLastError();
  }
};

// Where the device works in host memory (an integrated device, as the CPU
// stand-in is), `result` is mapped for it and the kernels write straight
// into it, so its pages are first touched by the threads that fill them;
// elsewhere through the kept device buffer and the ring.
kiv_engine_outcome fill(bool in_place, std::size_t bytes, void* result, const piece& work) {
  if (!in_place) return kiv_engine_fill_and_copy(bytes, result, &run_piece, &work);
  const cudaError_t registered = cudaHostRegister(result, bytes, cudaHostRegisterMapped);
  if (registered != cudaSuccess) return kiv_engine_device_failure("cannot map the result for the device", registered);
  const registration mapped_result{result};
  void* device = nullptr;
  const cudaError_t mapped = cudaHostGetDevicePointer(&device, result, 0);
  if (mapped != cudaSuccess) return kiv_engine_device_failure("cannot map the result for the device", mapped);
  const kiv_engine_outcome outcome = run_piece(&work, device);
  const cudaError_t finished = cudaDeviceSynchronize();  // the launch is asynchronous on a device
  if (!outcome.failed() && finished != cudaSuccess) {
    return kiv_engine_device_failure("cannot generate the values", finished);
  }
  return outcome;
}

// Positions offset .. offset + values - 1 in pieces. Each piece: whole blocks
// of a size that keeps enough blocks for every worker, then whole blocks of
// 1024, then one block for the rest. Every launch starts an even number of
// positions after the fill's first, so normal pairs stay whole.
kiv_engine_outcome fill_sequence(const kiv_engine_plan& plan, run_function run, std::size_t values, char* result) {
  const bool in_place = works_in_host_memory();
  const std::size_t piece_limit = in_place ? in_place_piece : buffered_piece;
  const std::size_t bytes_per_value = element_bytes(plan.element);
  for (std::size_t done = 0; done < values;) {
    if (kiv_engine_outcome stop = asked_to_stop(plan); stop.failed()) return stop;
    const std::size_t chunk = std::min(piece_limit, values - done);
    const std::size_t units = std::clamp<std::size_t>(chunk / (block_unit * blocks_for_balance), 1, largest_block_units);
    const std::size_t block = units * block_unit;
    const std::size_t large = chunk / block;
    const std::size_t small = chunk % block / block_unit;
    const std::size_t rest = chunk % block_unit;
    const unsigned long long at = plan.offset + done;
    const launch_step steps[3] = {
        {at, static_cast<int>(large), 1, static_cast<int>(block), 0},
        {at + large * block, static_cast<int>(small), 1, static_cast<int>(block_unit), large * block},
        {at + large * block + small * block_unit, 1, 1, static_cast<int>(rest), chunk - rest}};
    const piece work{&plan, run, steps, 3};
    const kiv_engine_outcome outcome = fill(in_place, chunk * bytes_per_value, result + done * bytes_per_value, work);
    if (outcome.failed()) return outcome;
    done += chunk;
  }
  return {};
}

kiv_engine_outcome fill_plan(const kiv_engine_plan& plan, void* result);

// A direct fill in one launch, or, when it may be stopped, in launches of
// whole blocks of about a sequence piece's values each (thread t of block b
// starts at (b*nt + t)*np either way), so that the stop is asked between
// them.
std::vector<launch_step> direct_steps(const kiv_engine_plan& plan, std::size_t values) {
  if (plan.stop_requested == nullptr || values <= in_place_piece) {
    return {launch_step{plan.offset, plan.nb, plan.nt, plan.np, 0}};
  }
  const std::size_t block_values = values / static_cast<std::size_t>(plan.nb);
  const std::size_t blocks_per_step = std::max<std::size_t>(1, in_place_piece / block_values);
  std::vector<launch_step> steps;
  for (std::size_t b = 0; b < static_cast<std::size_t>(plan.nb); b += blocks_per_step) {
    const std::size_t blocks = std::min(blocks_per_step, static_cast<std::size_t>(plan.nb) - b);
    steps.push_back({plan.offset + b * block_values, static_cast<int>(blocks), plan.nt, plan.np, b * block_values});
  }
  return steps;
}

// The combined outputs of a plan from the uniform doubles of the same plan:
// the sequence layout a piece at a time, the direct layout whole.
kiv_engine_outcome fill_combined(const kiv_engine_plan& plan, std::size_t values, unsigned int* result) {
  kiv_engine_plan uniform = plan;
  uniform.distribution = KIV_ENGINE_UNIFORM;
  uniform.element = KIV_ENGINE_DOUBLE;
  const std::size_t piece = plan.layout == KIV_ENGINE_SEQUENCE ? std::min(values, combined_piece) : values;
  std::unique_ptr<double[]> doubles(new (std::nothrow) double[piece]);
  if (!doubles) {
    return {KIV_ENGINE_OUT_OF_MEMORY, kiv_engine_out_of_memory_message(piece * sizeof(double), "of host memory")};
  }
  for (std::size_t done = 0; done < values; done += piece) {
    const std::size_t n = std::min(piece, values - done);
    uniform.offset = plan.offset + done;
    uniform.count = n;
    const kiv_engine_outcome outcome = fill_plan(uniform, doubles.get());
    if (outcome.failed()) return outcome;
    for (std::size_t i = 0; i < n; ++i) result[done + i] = mrg32k3a_combined_output(doubles[i]);
  }
  return {};
}

#if !KIV_PLATFORM_CUDA
// A sequence fill of a few values runs on the calling thread, for so few a
// launch costs far more than the values. They are those of the launch, bit
// for bit: the combined outputs by the one-thread kernels' steps (exact
// residues), and the transforms of the kernels that the launch would run:
// the lanes' (kiv_lanes_values_of_outputs), or where those are off, the
// one-thread kernels' own. Start words at or above their moduli (seeds as
// given, at offset 0) go to the launch, which has its own rule for them.
constexpr std::size_t calling_thread_values = 64;

template <distribution_types D, typename T>
void fill_on_calling_thread(unsigned int* v1, unsigned int* v2, std::size_t values, T* result) {
  if (!cpu_cuda::lane_blocks_enabled()) {
    T spare = static_cast<T>(NAN);  // the cosine of a normal pair, for the next value
    for (std::size_t i = 0; i < values; ++i) result[i] = mrg32k3a_draw<D, T>(v1, v2, spare);
    return;
  }
  unsigned int z[calling_thread_values + 1];
  const std::size_t outputs = values + (D == NORMAL ? values % 2 : 0);
  for (std::size_t i = 0; i < outputs; ++i) z[i] = mrg32k3a_next<mrg32k3a_scalar>(v1, v2);
  kiv_lanes_values_of_outputs<D, T>(z, static_cast<int>(values), result);
}

template <typename T>
void fill_on_calling_thread(int distribution, unsigned int* v1, unsigned int* v2, std::size_t values, T* result) {
  if (distribution == KIV_ENGINE_NORMAL) {
    fill_on_calling_thread<NORMAL>(v1, v2, values, result);
  } else if (distribution == KIV_ENGINE_EXPONENTIAL) {
    fill_on_calling_thread<EXPONENTIAL>(v1, v2, values, result);
  } else {
    fill_on_calling_thread<UNIFORM>(v1, v2, values, result);
  }
}

bool filled_on_calling_thread(const kiv_engine_plan& plan, std::size_t values, void* result) {
  if (plan.layout != KIV_ENGINE_SEQUENCE || values > calling_thread_values) return false;
  unsigned int v1[3] = {plan.seed1[0], plan.seed1[1], plan.seed1[2]};
  unsigned int v2[3] = {plan.seed2[0], plan.seed2[1], plan.seed2[2]};
  mrg32k3a_host_advance(v1, v2, plan.offset);
  for (int w = 0; w < 3; ++w) {
    if (v1[w] >= mrg32k3a_m1 || v2[w] >= mrg32k3a_m2) return false;
  }
  if (plan.element == KIV_ENGINE_UINT32) {
    auto* z = static_cast<unsigned int*>(result);
    for (std::size_t i = 0; i < values; ++i) z[i] = mrg32k3a_next<mrg32k3a_scalar>(v1, v2);
  } else if (plan.element == KIV_ENGINE_FLOAT) {
    fill_on_calling_thread(plan.distribution, v1, v2, values, static_cast<float*>(result));
  } else {
    fill_on_calling_thread(plan.distribution, v1, v2, values, static_cast<double*>(result));
  }
  return true;
}
#endif

kiv_engine_outcome fill_plan(const kiv_engine_plan& plan, void* result) {
  std::size_t values = 0;
  kiv_engine_outcome outcome = check(plan, values);
  if (outcome.failed()) return outcome;
  if (values != 0 && result == nullptr) {
    return bad_plan("the result is null; expected host memory for " + std::to_string(values) + " values");
  }
#if !KIV_PLATFORM_CUDA
  const std::string problem = cpu_cuda::setting_problem();
  if (!problem.empty()) return {KIV_ENGINE_SETTING, problem};
#endif
  if (values == 0) return {};
  if (kiv_engine_outcome stop = asked_to_stop(plan); stop.failed()) return stop;
#if !KIV_PLATFORM_CUDA
  if (filled_on_calling_thread(plan, values, result)) return {};
#endif
  if (plan.distribution == KIV_ENGINE_COMBINED) return fill_combined(plan, values, static_cast<unsigned int*>(result));
  const run_function run = plan.element == KIV_ENGINE_FLOAT ? run_for<float>(plan.distribution)
                                                            : run_for<double>(plan.distribution);
  std::lock_guard<std::mutex> lock(kiv_engine_lock());
  if (plan.layout == KIV_ENGINE_SEQUENCE) return fill_sequence(plan, run, values, static_cast<char*>(result));
  const std::vector<launch_step> steps = direct_steps(plan, values);
  return fill(works_in_host_memory(), values * element_bytes(plan.element), result,
              piece{&plan, run, steps.data(), static_cast<int>(steps.size())});
}

}  // namespace

std::mutex& kiv_engine_lock() {
  static std::mutex lock;
  return lock;
}

int kiv_engine_fill(const kiv_engine_plan* plan, void* result, kiv_engine_status* status) {
  if (status == nullptr) return KIV_ENGINE_BAD_PLAN;
  kiv_engine_outcome outcome;
  try {
    outcome = plan == nullptr ? bad_plan("there is no plan") : fill_plan(*plan, result);
  } catch (const std::bad_alloc&) {  // nothing crosses the C interface
    outcome = {KIV_ENGINE_OUT_OF_MEMORY, "the engine ran out of host memory"};
  } catch (...) {
    outcome = {KIV_ENGINE_DEVICE, "the engine failed unexpectedly"};
  }
  // What is kept goes with any failure of the device or of memory, as the
  // fronts promise; refusals of the plan or settings, and stops, keep it.
  if (outcome.code == KIV_ENGINE_DEVICE || outcome.code == KIV_ENGINE_OUT_OF_MEMORY) {
    std::lock_guard<std::mutex> lock(kiv_engine_lock());
    kiv_engine_release_kept();
  }
  status->code = outcome.code;
  const std::size_t length = std::min(outcome.text.size(), sizeof status->text - 1);
  std::memcpy(status->text, outcome.text.data(), length);
  status->text[length] = '\0';
  return outcome.code;
}

void kiv_engine_release() {
  std::lock_guard<std::mutex> lock(kiv_engine_lock());
  kiv_engine_release_kept();
}

kiv_engine_kept kiv_engine_kept_now() {
  std::lock_guard<std::mutex> lock(kiv_engine_lock());
  return kiv_engine_kept_resources();
}
