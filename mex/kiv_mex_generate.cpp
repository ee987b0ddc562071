/*
 * Carries out one decoded request on the device: allocates room for m*n doubles, seeds the
 * generator, launches, and copies the values to host memory. Seeding has to precede the launch,
 * which receives only the grid sizes and the buffer, not the seeds.
 */
#include "kiv_mex_args.h"

#include "kiv_gpu_rng_lib.h"

std::string kiv_mex_generate(const kiv_mex_request& request, kiv_mex_launch launch, double* result) {
  const std::size_t bytes = static_cast<std::size_t>(1LL * request.m * request.n) * sizeof(double);
  double* device = nullptr;
  const cudaError_t allocated = cudaMalloc(&device, bytes);
  if (allocated != cudaSuccess) {
    cudaGetLastError();  // the failure is reported here, not left for the next launch check
    return std::string("cannot allocate ") + std::to_string(bytes) +
           " bytes of device memory: " + cudaGetErrorString(allocated);
  }
  unsigned int seed1[3] = {request.seed1[0], request.seed1[1], request.seed1[2]};
  unsigned int seed2[3] = {request.seed2[0], request.seed2[1], request.seed2[2]};
  kiv_gpu_mrg32k3a_init(seed1, seed2, request.offset);
  launch(kiv_mex_blocks, kiv_mex_threads, request.np, device);
  const cudaError_t copied = cudaMemcpy(result, device, bytes, cudaMemcpyDeviceToHost);
  // Freed before the copy's status is examined, so success and failure both release the buffer.
  cudaFree(device);
  if (copied != cudaSuccess) {
    cudaGetLastError();
    return std::string("cannot copy the result from the device: ") + cudaGetErrorString(copied);
  }
  return {};
}
