// Launching the kernels directly, and writing chosen states into the
// constant block, for tests of layouts and transforms.
#pragma once

#include <gtest/gtest.h>

#include "support.h"

template <distribution_types D, typename T>
void launch_direct(unsigned int blocks, unsigned int threads, int np, T* out) {
  void* args[] = {&np, &out};
  ASSERT_EQ(cudaLaunchKernel(kiv_gpu_mrg32k3a_kernel<D, T>, dim3(blocks), dim3(threads), args, 0, 0), cudaSuccess);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
}

template <distribution_types D, typename T>
void launch_staged(unsigned int blocks, int np, long long N, T* out) {
  void* args[] = {&np, &N, &out};
  ASSERT_EQ(cudaLaunchKernel(kiv_gpu_mrg32k3a_kernel2<D, T>, dim3(blocks), dim3(64), args, 0, 0), cudaSuccess);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
}

// Seeds normally (for the tables), then replaces the start state.
inline void set_start_state(const ref::vector3& v1, const ref::vector3& v2) {
  unsigned int seed[3] = {1, 1, 1};
  kiv_gpu_mrg32k3a_init(seed, seed, 0);
  const unsigned int w1[3] = {static_cast<unsigned int>(v1[0]), static_cast<unsigned int>(v1[1]),
                              static_cast<unsigned int>(v1[2])};
  const unsigned int w2[3] = {static_cast<unsigned int>(v2[0]), static_cast<unsigned int>(v2[1]),
                              static_cast<unsigned int>(v2[2])};
  ASSERT_EQ(cudaMemcpyToSymbol(mrg32k3a_v1, w1, sizeof w1), cudaSuccess);
  ASSERT_EQ(cudaMemcpyToSymbol(mrg32k3a_v2, w2, sizeof w2), cudaSuccess);
}

inline std::uint64_t inverse_mod(std::uint64_t a, std::uint64_t m) {
  std::uint64_t result = 1, base = a % m;
  for (std::uint64_t e = m - 2; e != 0; e >>= 1) {
    if (e & 1) result = static_cast<std::uint64_t>(static_cast<unsigned __int128>(result) * base % m);
    base = static_cast<std::uint64_t>(static_cast<unsigned __int128>(base) * base % m);
  }
  return result;
}

// A start state whose first step gives the component values p1 and p2
// (so the combined output p1 - p2, plus m1 when p1 <= p2).
inline void set_first_step(std::uint64_t p1, std::uint64_t p2) {
  const std::uint64_t x1 = static_cast<std::uint64_t>(static_cast<unsigned __int128>(p1) * inverse_mod(1403580, ref::m1) % ref::m1);
  const std::uint64_t x2 = static_cast<std::uint64_t>(static_cast<unsigned __int128>(p2) * inverse_mod(527612, ref::m2) % ref::m2);
  set_start_state({0, x1, 0}, {0, 0, x2});
}

// A start state whose first two steps give the component values (p1, p2)
// and then (q1, q2); word 0 is zero in both components.
inline void set_first_two_steps(std::uint64_t p1, std::uint64_t p2, std::uint64_t q1, std::uint64_t q2) {
  using u128 = unsigned __int128;
  const std::uint64_t m1 = ref::m1, m2 = ref::m2;
  const std::uint64_t a12_inverse = inverse_mod(1403580, m1);
  const std::uint64_t x1 = static_cast<std::uint64_t>(u128(p1) * a12_inverse % m1);
  const std::uint64_t x2 = static_cast<std::uint64_t>(u128((q1 + u128(810728) * x1) % m1) * a12_inverse % m1);
  const std::uint64_t y2 = static_cast<std::uint64_t>(u128(p2) * inverse_mod(527612, m2) % m2);
  const std::uint64_t y1 =
      static_cast<std::uint64_t>(u128((u128(527612) * p2 + m2 - q2) % m2) * inverse_mod(1370589, m2) % m2);
  set_start_state({0, x1, x2}, {0, y1, y2});
}
