// CPU stand-in for the subset of the CUDA runtime API that this project uses.
//
// "Device" memory is host memory, kernels run on a persistent pool of worker
// threads (every block on one worker, its threads as a loop or as fibers when
// they meet at a barrier), and the default stream is the calling thread
// itself: every call on it, launches included, has finished when it returns,
// which orders uploads, launches and copies exactly as the default stream
// does. A created stream is a thread of its own that runs its asynchronous
// copies in order, as a copy engine does; events order the streams. No call
// throws: host memory it cannot have is cudaErrorMemoryAllocation, a thread
// the system will not start cudaErrorOperatingSystem.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

struct uint3 {
  unsigned int x, y, z;
};

struct dim3 {
  unsigned int x, y, z;
  constexpr dim3(unsigned int vx = 1, unsigned int vy = 1, unsigned int vz = 1) : x(vx), y(vy), z(vz) {}
};

enum cudaError_t : int {
  cudaSuccess = 0,
  cudaErrorInvalidValue = 1,
  cudaErrorMemoryAllocation = 2,
  cudaErrorInvalidConfiguration = 9,
  cudaErrorInvalidSymbol = 13,
  cudaErrorInvalidDevicePointer = 17,
  cudaErrorInvalidMemcpyDirection = 21,
  cudaErrorInvalidDevice = 101,
  cudaErrorNoKernelImageForDevice = 209,
  cudaErrorOperatingSystem = 304,  // here: the system would not start a thread
  cudaErrorInvalidResourceHandle = 400,
  cudaErrorHostMemoryAlreadyRegistered = 712,
  cudaErrorIllegalAddress = 700,
  cudaErrorHostMemoryNotRegistered = 713,
  cudaErrorLaunchFailure = 719,
  cudaErrorUnknown = 999,
};

enum cudaMemcpyKind {
  cudaMemcpyHostToHost = 0,
  cudaMemcpyHostToDevice = 1,
  cudaMemcpyDeviceToHost = 2,
  cudaMemcpyDeviceToDevice = 3,
  cudaMemcpyDefault = 4,
};

// Device attributes the stand-in answers: its multiprocessors are the
// workers of its pool, it is an integrated device (its memory is the
// host's; a test switch makes it say otherwise), and it can work in mapped
// host memory. It has no compute capability: asked for one, it fails as for
// an attribute it does not know.
enum cudaDeviceAttr {
  cudaDevAttrMultiProcessorCount = 16,
  cudaDevAttrIntegrated = 18,
  cudaDevAttrCanMapHostMemory = 19,
  cudaDevAttrComputeCapabilityMajor = 75,
  cudaDevAttrComputeCapabilityMinor = 76,
};

constexpr unsigned int cudaHostRegisterDefault = 0;
constexpr unsigned int cudaHostRegisterMapped = 2;

constexpr unsigned int cudaHostAllocDefault = 0;
constexpr unsigned int cudaHostAllocPortable = 1;
constexpr unsigned int cudaHostAllocMapped = 2;
constexpr unsigned int cudaHostAllocWriteCombined = 4;

constexpr unsigned int cudaStreamDefault = 0;  // blocking: ordered with the default stream
constexpr unsigned int cudaStreamNonBlocking = 1;

constexpr unsigned int cudaEventDefault = 0;
constexpr unsigned int cudaEventBlockingSync = 1;
constexpr unsigned int cudaEventDisableTiming = 2;

struct cpu_cuda_stream;
using cudaStream_t = cpu_cuda_stream*;
struct cpu_cuda_event;
using cudaEvent_t = cpu_cuda_event*;

cudaError_t cudaMalloc(void** device_pointer, std::size_t bytes);
cudaError_t cudaFree(void* device_pointer);
cudaError_t cudaMemcpy(void* destination, const void* source, std::size_t bytes, cudaMemcpyKind kind);
cudaError_t cudaMemset(void* device_pointer, int value, std::size_t bytes);
// Free and total device memory: the host's available and physical memory.
cudaError_t cudaMemGetInfo(std::size_t* free_bytes, std::size_t* total_bytes);
// The device's memory pool holds the freed large allocations that are kept
// for reuse; trimming it gives them back to the system.
struct cpu_cuda_mem_pool;
using cudaMemPool_t = cpu_cuda_mem_pool*;
cudaError_t cudaDeviceGetDefaultMemPool(cudaMemPool_t* pool, int device);
cudaError_t cudaMemPoolTrimTo(cudaMemPool_t pool, std::size_t min_bytes_to_keep);
// Waits for the work of every stream.
cudaError_t cudaDeviceSynchronize();
cudaError_t cudaGetDeviceCount(int* count);  // one device: the CPU
cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attribute, int device);
// Registered host memory is what kernels may write through the pointer that
// cudaHostGetDevicePointer gives, which on the stand-in is the host pointer.
cudaError_t cudaHostRegister(void* host_pointer, std::size_t bytes, unsigned int flags);
cudaError_t cudaHostUnregister(void* host_pointer);
cudaError_t cudaHostGetDevicePointer(void** device_pointer, void* host_pointer, unsigned int flags);
// Page-locked host memory: its pages are there from the start.
cudaError_t cudaHostAlloc(void** host_pointer, std::size_t bytes, unsigned int flags);
cudaError_t cudaFreeHost(void* host_pointer);

cudaError_t cudaStreamCreate(cudaStream_t* stream);
cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags);
// Finishes the stream's work first.
cudaError_t cudaStreamDestroy(cudaStream_t stream);
cudaError_t cudaStreamSynchronize(cudaStream_t stream);
// Later work of `stream` waits for the work that `event` stands for.
cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int flags);
// On a created stream the copy is queued and the call returns at once; on
// the default stream (0) it has happened when the call returns.
cudaError_t cudaMemcpyAsync(void* destination, const void* source, std::size_t bytes, cudaMemcpyKind kind,
                            cudaStream_t stream = nullptr);

cudaError_t cudaEventCreate(cudaEvent_t* event);
cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags);
cudaError_t cudaEventDestroy(cudaEvent_t event);
// The event stands for the work given to `stream` so far.
cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream = nullptr);
cudaError_t cudaEventSynchronize(cudaEvent_t event);
cudaError_t cudaGetLastError();
cudaError_t cudaPeekAtLastError();
const char* cudaGetErrorString(cudaError_t error);

template <typename T>
cudaError_t cudaMalloc(T** device_pointer, std::size_t bytes) {
  return cudaMalloc(reinterpret_cast<void**>(device_pointer), bytes);
}

template <typename T>
cudaError_t cudaHostAlloc(T** host_pointer, std::size_t bytes, unsigned int flags) {
  return cudaHostAlloc(reinterpret_cast<void**>(host_pointer), bytes, flags);
}

namespace cpu_cuda::detail {

cudaError_t copy_to_symbol(void* symbol, std::size_t symbol_bytes, const void* source, std::size_t bytes,
                           std::size_t offset, cudaMemcpyKind kind);
cudaError_t copy_from_symbol(void* destination, const void* symbol, std::size_t symbol_bytes, std::size_t bytes,
                             std::size_t offset, cudaMemcpyKind kind);

// One GPU thread of a launch: the kernel and a copy of its arguments.
using thread_body = void (*)(const void* closure);
cudaError_t launch(thread_body body, const void* closure, dim3 grid, dim3 block, std::size_t shared_bytes,
                   cudaStream_t stream);

template <typename... Params>
struct kernel_closure {
  void (*kernel)(Params...);
  std::tuple<Params...> arguments;

  static void run_thread(const void* self) {
    const auto& closure = *static_cast<const kernel_closure*>(self);
    std::apply(closure.kernel, closure.arguments);
  }
};

template <typename... Params, std::size_t... I>
kernel_closure<Params...> bind_arguments(void (*kernel)(Params...), void** args, std::index_sequence<I...>) {
  return {kernel, std::tuple<Params...>(*static_cast<Params*>(args[I])...)};
}

}  // namespace cpu_cuda::detail

// Symbols are the host objects that stand for constant memory.
template <typename T>
cudaError_t cudaMemcpyToSymbol(T& symbol, const void* source, std::size_t bytes, std::size_t offset = 0,
                               cudaMemcpyKind kind = cudaMemcpyHostToDevice) {
  return cpu_cuda::detail::copy_to_symbol(&symbol, sizeof(T), source, bytes, offset, kind);
}

template <typename T>
cudaError_t cudaMemcpyFromSymbol(void* destination, const T& symbol, std::size_t bytes, std::size_t offset = 0,
                                 cudaMemcpyKind kind = cudaMemcpyDeviceToHost) {
  return cpu_cuda::detail::copy_from_symbol(destination, &symbol, sizeof(T), bytes, offset, kind);
}

// Like the device, the launch copies the parameter values behind args; the
// grid has run to completion when the call returns.
template <typename... Params>
cudaError_t cudaLaunchKernel(void (*kernel)(Params...), dim3 grid, dim3 block, void** args,
                             std::size_t shared_bytes = 0, cudaStream_t stream = nullptr) {
  const auto closure = cpu_cuda::detail::bind_arguments(kernel, args, std::index_sequence_for<Params...>{});
  return cpu_cuda::detail::launch(&decltype(closure)::run_thread, &closure, grid, block, shared_bytes, stream);
}
