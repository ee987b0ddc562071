// Seeds the generator, prints the advanced state and the first uniforms.
// Usage: print_state [offset]
#include <cstdio>
#include <cstdlib>

#include "kiv_gpu_rng_constant_block.h"    // to show the advanced state

int main(int argc, char** argv) {
  const unsigned long long offset = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 0;
  unsigned int seed1[3] = {12345, 12345, 12345};
  unsigned int seed2[3] = {12345, 12345, 12345};
  kiv_gpu_mrg32k3a_init(seed1, seed2, offset);

  unsigned int v1[3], v2[3];
  if (cudaMemcpyFromSymbol(v1, mrg32k3a_v1, sizeof v1) != cudaSuccess ||
      cudaMemcpyFromSymbol(v2, mrg32k3a_v2, sizeof v2) != cudaSuccess) {
    std::fprintf(stderr, "print_state: cannot read the generator state back\n");
    return 1;
  }
  std::printf("seeds 12345 x 6 advanced by %llu steps:\n", offset);
  std::printf("  component 1: %u %u %u\n", v1[0], v1[1], v1[2]);
  std::printf("  component 2: %u %u %u\n", v2[0], v2[1], v2[2]);

  // The first values of the advanced stream, from one thread.
  const int count = 6;
  double* device = nullptr;
  if (cudaMalloc(&device, count * sizeof(double)) != cudaSuccess) {
    std::fprintf(stderr, "print_state: cannot allocate device memory\n");
    return 1;
  }
  kiv_gpu_mrg32k3a_uniform<double>(1, 1, count, device);
  double host[count];
  const cudaError_t copied = cudaMemcpy(host, device, sizeof host, cudaMemcpyDeviceToHost);
  cudaFree(device);
  if (copied != cudaSuccess) {
    std::fprintf(stderr, "print_state: copy failed: %s\n", cudaGetErrorString(copied));
    return 1;
  }
  for (int i = 0; i < count; ++i) std::printf("u[%d] = %.17g\n", i, host[i]);
  return 0;
}
