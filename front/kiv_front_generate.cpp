/*
 * Runs the generator's launches and delivers their values into the caller's memory. Each entry
 * point wraps seeding and launching in a callable that takes a device pointer; `mapped` hands it
 * the result itself, mapped for the device, while `through_buffer` hands it device memory and
 * copies afterwards. The choice rests on what the device reports about host memory. Seeding sets
 * generator state outside these functions that the next launch reads, so it comes directly before
 * each launch.
 */
#include "kiv_front_args.h"

#include "kiv_front_host_copy.h"
#include "kiv_gpu_rng_lib.h"

namespace {

// A value-initialized refusal has a null mnemonic, which callers read as success.
kiv_front_refusal success() { return {}; }

// Widened before multiplying, because the byte count can exceed an int even when m*n fits: INT_MAX
// doubles take 17179869176 bytes.
std::size_t result_bytes(const kiv_front_request& request, std::size_t element_bytes) {
  return static_cast<std::size_t>(1LL * request.m * request.n) * element_bytes;
}

// The initializer gets local copies, so the caller's const words stay as they are whatever it does
// with its arguments.
void seed(const unsigned int* words1, const unsigned int* words2, unsigned long long offset) {
  unsigned int seed1[3] = {words1[0], words1[1], words1[2]};
  unsigned int seed2[3] = {words2[0], words2[1], words2[2]};
  kiv_gpu_mrg32k3a_init(seed1, seed2, offset);
}

void seed(const kiv_front_request& request) { seed(request.seed1, request.seed2, request.offset); }

// Each launch is seeded anew, so its values depend on its own seeds and offset and not on the
// launches before it.
template <typename T>
void run_staged(const kiv_front_staged_launch* launches, int launch_count, kiv_front_launch<T> launch, T* device) {
  for (int k = 0; k < launch_count; ++k) {
    const kiv_front_staged_launch& staged = launches[k];
    // An empty launch has nothing to write, so it is skipped before the generator is seeded for
    // it.
    if (staged.nb == 0 || staged.np == 0) continue;
    seed(staged.seed1, staged.seed2, staged.offset);
    // With one thread per block this fills nb * np elements: nb = 4, np = 100 and first = 500
    // cover elements 500 to 899.
    launch(staged.nb, 1, staged.np, device + staged.first);
  }
}

}  // namespace

bool kiv_front_device_works_in_host_memory() {
  int integrated = 0;
  int can_map = 0;
  if (cudaDeviceGetAttribute(&integrated, cudaDevAttrIntegrated, 0) != cudaSuccess ||
      cudaDeviceGetAttribute(&can_map, cudaDevAttrCanMapHostMemory, 0) != cudaSuccess) {
    // cudaGetLastError also resets the stored error, so that a later check does not take this
    // failed query for its own.
    cudaGetLastError();  // no answer: take the path that works on every device
    return false;
  }
  // Both are needed: writing into the result relies on mapping it, which being integrated does not
  // by itself promise.
  return integrated != 0 && can_map != 0;
}

// `what` ends the sentence: 131072 and "of device memory" give "cannot allocate 131072 bytes of
// device memory".
std::string kiv_front_out_of_memory_message(std::size_t bytes, const char* what) {
  return std::string("cannot allocate ") + std::to_string(bytes) + " bytes " + what;
}

namespace {

// Restores the callable's type behind a plain function pointer, so that kiv_front_fill_and_copy
// can take any callable. `Run` must be the type whose address was passed as `run`.
template <typename T, typename Run>
void run_into(const void* run, void* device) {
  (*static_cast<const Run*>(run))(static_cast<T*>(device));
}

// `run(device)` fills `bytes` of device memory, then they are copied into
// `result`: on a discrete device through the kept buffer and the ring of
// page-locked chunks, elsewhere by one copy from a buffer of the call's own.
template <typename T, typename Run>
kiv_front_refusal through_buffer(std::size_t bytes, T* result, const Run& run) {
  if (!kiv_front_device_works_in_host_memory()) {
    // Only the address of `run` is passed on; the callable belongs to the caller and lives until
    // this call returns.
    return kiv_front_fill_and_copy(bytes, result, &run_into<T, Run>, &run);
  }
  T* device = nullptr;
  const cudaError_t allocated = cudaMalloc(&device, bytes);
  if (allocated != cudaSuccess) return kiv_front_allocation_failure(bytes, "of device memory", allocated);
  run(device);
  const cudaError_t copied = cudaMemcpy(result, device, bytes, cudaMemcpyDeviceToHost);
  // Released before the copy's outcome is examined, so the buffer is given back on failure too.
  cudaFree(device);
  if (copied != cudaSuccess) return kiv_front_device_failure("cannot copy the result from the device", copied);
  return success();
}

// `run(device)` fills `bytes` of `result` mapped for the device, so that its
// pages are first touched by the threads that fill them.
template <typename T, typename Run>
kiv_front_refusal mapped(std::size_t bytes, T* result, const Run& run) {
  // Nothing is mapped yet if this fails, so returning at once leaves nothing to undo.
  const cudaError_t registered = cudaHostRegister(result, bytes, cudaHostRegisterMapped);
  if (registered != cudaSuccess) return kiv_front_device_failure("cannot map the result for the device", registered);
  T* device = nullptr;
  // The device may know the memory under another address, so the launch must use this pointer and
  // not `result`. If there is none, the launch is skipped but the mapping is still undone.
  cudaError_t error = cudaHostGetDevicePointer(reinterpret_cast<void**>(&device), result, 0);
  if (error == cudaSuccess) {
    run(device);
    error = cudaDeviceSynchronize();  // the launch is asynchronous on a device
  }
  // Must follow the synchronization: a kernel still running would write through a mapping that is
  // gone.
  cudaHostUnregister(result);
  if (error != cudaSuccess) return kiv_front_device_failure("cannot generate into the result", error);
  return success();
}

}  // namespace

// The launch fills 256 * 64 * np values while the copy takes m * n, so np must be m*n / 16384, as
// kiv_front_decode sets it. With np = 2 both are 32768.
template <typename T>
kiv_front_refusal kiv_front_generate_through_buffer(const kiv_front_request& request, kiv_front_launch<T> launch,
                                                    T* result) {
  return through_buffer(result_bytes(request, sizeof(T)), result, [&](T* device) {
    seed(request);
    launch(kiv_front_blocks, kiv_front_threads, request.np, device);
  });
}

template <typename T>
kiv_front_refusal kiv_front_generate_in_place(const kiv_front_request& request, kiv_front_launch<T> launch,
                                              T* result) {
  const std::size_t bytes = result_bytes(request, sizeof(T));
  // An empty result has no memory to map, so it takes the buffer path even where mapping would
  // work.
  if (bytes == 0 || !kiv_front_device_works_in_host_memory()) {
    return kiv_front_generate_through_buffer(request, launch, result);
  }
  return mapped(bytes, result, [&](T* device) {
    seed(request);
    launch(kiv_front_blocks, kiv_front_threads, request.np, device);
  });
}

// The caller sizes `result`: first + nb * np of each launch must stay within `elements`.
template <typename T>
kiv_front_refusal kiv_front_generate_staged(const kiv_front_staged_launch* launches, int launch_count,
                                            std::size_t elements, kiv_front_launch<T> launch, T* result) {
  const std::size_t bytes = elements * sizeof(T);
  // Returns before the device is asked anything, so an empty request succeeds whatever state the
  // device is in.
  if (bytes == 0) return success();
  const auto run = [&](T* device) { run_staged(launches, launch_count, launch, device); };
  return kiv_front_device_works_in_host_memory() ? mapped(bytes, result, run) : through_buffer(bytes, result, run);
}

// The template bodies are in this source file, so other files can link only against the types
// instantiated here, float and double.
template kiv_front_refusal kiv_front_generate_staged<float>(const kiv_front_staged_launch*, int, std::size_t,
                                                            kiv_front_launch<float>, float*);
template kiv_front_refusal kiv_front_generate_staged<double>(const kiv_front_staged_launch*, int, std::size_t,
                                                             kiv_front_launch<double>, double*);
template kiv_front_refusal kiv_front_generate_through_buffer<float>(const kiv_front_request&, kiv_front_launch<float>,
                                                                    float*);
template kiv_front_refusal kiv_front_generate_through_buffer<double>(const kiv_front_request&,
                                                                     kiv_front_launch<double>, double*);
template kiv_front_refusal kiv_front_generate_in_place<float>(const kiv_front_request&, kiv_front_launch<float>, float*);
template kiv_front_refusal kiv_front_generate_in_place<double>(const kiv_front_request&, kiv_front_launch<double>,
                                                               double*);
