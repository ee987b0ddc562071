// What the engine is and runs on, for a user's report of a problem.
#include <cstdio>

#include "kiv_engine.h"
#include "kiv_platform.h"
#include "kiv_worker_pool.h"
#if !KIV_PLATFORM_CUDA
#include "cpu_cuda/lane_blocks.h"
#include "cpu_cuda/settings.h"
#include "kiv_lanes_target.h"
#endif

#define KIV_ENGINE_TEXT_OF(x) #x
#define KIV_ENGINE_VERSION_TEXT(major, minor, patch) \
  KIV_ENGINE_TEXT_OF(major) "." KIV_ENGINE_TEXT_OF(minor) "." KIV_ENGINE_TEXT_OF(patch)

const char* kiv_engine_version(void) {
  return KIV_ENGINE_VERSION_TEXT(KIV_ENGINE_VERSION_MAJOR, KIV_ENGINE_VERSION_MINOR, KIV_ENGINE_VERSION_PATCH);
}

const char* kiv_engine_build(void) { return KIV_PLATFORM_CUDA ? "CUDA" : "CPU"; }

int kiv_engine_device(char* text, size_t bytes) {
  if (text == nullptr || bytes == 0) return 0;
#if KIV_PLATFORM_CUDA
  int count = 0;
  cudaDeviceProp properties;
  cudaError_t error = cudaGetDeviceCount(&count);
  if (error == cudaSuccess && count == 0) error = cudaErrorNoDevice;
  if (error == cudaSuccess) error = cudaGetDeviceProperties(&properties, 0);
  if (error != cudaSuccess) {
    cudaGetLastError();  // a query's failure is not the next fill's
    std::snprintf(text, bytes, "none: %s", cudaGetErrorString(error));
    return 0;
  }
  std::snprintf(text, bytes, "%s, compute capability %d.%d, %zu MiB", properties.name, properties.major,
                properties.minor, properties.totalGlobalMem >> 20);
  return 1;
#else
  std::snprintf(text, bytes, "none: the CPU build runs every kernel on the CPU's cores");
  return 0;
#endif
}

const char* kiv_engine_lanes(void) {
#if KIV_PLATFORM_CUDA
  return "none";
#else
  return cpu_cuda::lane_blocks_enabled() ? kiv_lanes_target_name() : "none";
#endif
}

int kiv_engine_workers(void) {
#if KIV_PLATFORM_CUDA
  return kiv_cores_available();  // the threads that copy results into host memory
#else
  if (!cpu_cuda::setting_problem().empty()) return 0;  // every fill is refused: no thread makes values
  int workers = 0;
  if (cudaDeviceGetAttribute(&workers, cudaDevAttrMultiProcessorCount, 0) != cudaSuccess) {
    cudaGetLastError();
    return 0;
  }
  return workers;
#endif
}
