// Writes the library's output for the entry points' launch (256 blocks of
// 64 threads) as raw doubles, for comparison with what the MEX files return.
// Usage: library_output uniform|normal m n s1 s2 s3 t1 t2 t3 offset file
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kiv_gpu_rng_lib.h"

int main(int argc, char** argv) {
  if (argc != 12 || (std::strcmp(argv[1], "uniform") != 0 && std::strcmp(argv[1], "normal") != 0)) {
    std::fprintf(stderr, "usage: %s uniform|normal m n s1 s2 s3 t1 t2 t3 offset file\n", argv[0]);
    return 2;
  }
  const long long count = std::atoll(argv[2]) * std::atoll(argv[3]);
  unsigned int seed1[3], seed2[3];
  for (int k = 0; k < 3; ++k) {
    seed1[k] = static_cast<unsigned int>(std::strtoul(argv[4 + k], nullptr, 10));
    seed2[k] = static_cast<unsigned int>(std::strtoul(argv[7 + k], nullptr, 10));
  }
  const unsigned long long offset = std::strtoull(argv[10], nullptr, 10);
  double* device = nullptr;
  if (cudaMalloc(&device, count * sizeof(double)) != cudaSuccess) return 1;
  kiv_gpu_mrg32k3a_init(seed1, seed2, offset);
  const int np = static_cast<int>(count / 16384);
  if (argv[1][0] == 'u') {
    kiv_gpu_mrg32k3a_uniform<double>(256, 64, np, device);
  } else {
    kiv_gpu_mrg32k3a_normal<double>(256, 64, np, device);
  }
  std::vector<double> values(static_cast<std::size_t>(count));
  if (cudaMemcpy(values.data(), device, count * sizeof(double), cudaMemcpyDeviceToHost) != cudaSuccess) return 1;
  cudaFree(device);
  std::FILE* out = std::fopen(argv[11], "wb");
  if (out == nullptr || std::fwrite(values.data(), sizeof(double), values.size(), out) != values.size()) return 1;
  return std::fclose(out) == 0 ? 0 : 1;
}
