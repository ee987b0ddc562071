// Writes the library's output for the entry points' launch (256 blocks of
// 64 threads) as raw values, for comparison with what the Octave functions
// return.
// Usage: library_output uniform|normal double|single m n s1 s2 s3 t1 t2 t3 offset file
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kiv_gpu_rng_lib.h"

namespace {

// Allocates count values of T on the device, seeds the generator, runs one launch and writes the
// host copy to the file as raw bytes. main checks the mode words, reads sizes, seeds and offset
// from the command line and picks T. The generator is set up before the launch, and the values are
// copied to the host before the device buffer is released.
template <typename T>
int write_output(bool uniform, long long count, unsigned int* seed1, unsigned int* seed2, unsigned long long offset,
                 const char* file) {
  T* device = nullptr;
  if (cudaMalloc(&device, count * sizeof(T)) != cudaSuccess) return 1;
  kiv_gpu_mrg32k3a_init(seed1, seed2, offset);
  // The launch has 256 * 64 = 16384 threads, so np is the count per thread: m = n = 1024 gives
  // 1048576 / 16384 = 64.
  const int np = static_cast<int>(count / 16384);
  if (uniform) {
    kiv_gpu_mrg32k3a_uniform<T>(256, 64, np, device);
  } else {
    kiv_gpu_mrg32k3a_normal<T>(256, 64, np, device);
  }
  std::vector<T> values(static_cast<std::size_t>(count));
  if (cudaMemcpy(values.data(), device, count * sizeof(T), cudaMemcpyDeviceToHost) != cudaSuccess) return 1;
  cudaFree(device);
  std::FILE* out = std::fopen(file, "wb");
  if (out == nullptr || std::fwrite(values.data(), sizeof(T), values.size(), out) != values.size()) return 1;
  // fclose flushes what is still buffered, so a write error that shows only here also ends in
  // status 1.
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name and twelve arguments make 13. The full words are compared here because the
  // code below looks at their first letters only.
  const bool known = argc == 13 && (!std::strcmp(argv[1], "uniform") || !std::strcmp(argv[1], "normal")) &&
                     (!std::strcmp(argv[2], "double") || !std::strcmp(argv[2], "single"));
  if (!known) {
    std::fprintf(stderr, "usage: %s uniform|normal double|single m n s1 s2 s3 t1 t2 t3 offset file\n", argv[0]);
    return 2;
  }
  const long long count = std::atoll(argv[3]) * std::atoll(argv[4]);
  unsigned int seed1[3], seed2[3];
  for (int k = 0; k < 3; ++k) {
    seed1[k] = static_cast<unsigned int>(std::strtoul(argv[5 + k], nullptr, 10));
    seed2[k] = static_cast<unsigned int>(std::strtoul(argv[8 + k], nullptr, 10));
  }
  const unsigned long long offset = std::strtoull(argv[11], nullptr, 10);
  const bool uniform = argv[1][0] == 'u';
  if (argv[2][0] == 'd') return write_output<double>(uniform, count, seed1, seed2, offset, argv[12]);
  return write_output<float>(uniform, count, seed1, seed2, offset, argv[12]);
}
