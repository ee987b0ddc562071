// Test support: an independent MRG32k3a reference (plain recurrence and
// exact matrix powers), the reference data file, and device buffers.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kiv_gpu_rng_constant_block.h"
#if !KIV_PLATFORM_CUDA
#include "cpu_cuda/testing.h"
#endif

namespace ref {

constexpr std::uint64_t m1 = 4294967087u;
constexpr std::uint64_t m2 = 4294944443u;

// Column-major 3x3 matrix over the residues of one modulus.
using matrix = std::array<std::uint64_t, 9>;
using vector3 = std::array<std::uint64_t, 3>;

inline matrix step_matrix(int component) {
  // Rows (0 1 0), (0 0 1), (-a13 a12 0) or (-a23 0 a21).
  if (component == 1) return {0, 0, m1 - 810728, 1, 0, 1403580, 0, 1, 0};
  return {0, 0, m2 - 1370589, 1, 0, 0, 0, 1, 527612};
}

inline matrix multiply(const matrix& x, const matrix& y, std::uint64_t m) {
  matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      unsigned __int128 sum = 0;
      for (int k = 0; k < 3; ++k) sum += static_cast<unsigned __int128>(x[i + 3 * k]) * y[k + 3 * j];
      r[i + 3 * j] = static_cast<std::uint64_t>(sum % m);
    }
  return r;
}

// A^e by repeated squaring; e may be 2^63 or more.
inline matrix power(const matrix& a, unsigned __int128 e, std::uint64_t m) {
  matrix result{1, 0, 0, 0, 1, 0, 0, 0, 1};
  matrix base = a;
  for (; e != 0; e >>= 1) {
    if (e & 1) result = multiply(result, base, m);
    base = multiply(base, base, m);
  }
  return result;
}

inline vector3 apply(const matrix& a, const vector3& v, std::uint64_t m) {
  vector3 r{};
  for (int i = 0; i < 3; ++i) {
    unsigned __int128 sum = 0;
    for (int k = 0; k < 3; ++k) sum += static_cast<unsigned __int128>(a[i + 3 * k]) * v[k];
    r[i] = static_cast<std::uint64_t>(sum % m);
  }
  return r;
}

// Both components, word 0 the oldest. Words must be below their moduli.
struct state {
  vector3 v1;
  vector3 v2;
};

inline state from_seeds(const unsigned int* seed1, const unsigned int* seed2) {
  return {{seed1[0], seed1[1], seed1[2]}, {seed2[0], seed2[1], seed2[2]}};
}

inline state advance(const state& s, unsigned __int128 steps) {
  return {apply(power(step_matrix(1), steps, m1), s.v1, m1), apply(power(step_matrix(2), steps, m2), s.v2, m2)};
}

// One step of the textbook recurrence in signed arithmetic; returns the
// combined output in [1, m1].
inline std::uint32_t step(state& s) {
  std::int64_t p1 = (1403580 * static_cast<std::int64_t>(s.v1[1]) - 810728 * static_cast<std::int64_t>(s.v1[0])) %
                    static_cast<std::int64_t>(m1);
  if (p1 < 0) p1 += m1;
  std::int64_t p2 = (527612 * static_cast<std::int64_t>(s.v2[2]) - 1370589 * static_cast<std::int64_t>(s.v2[0])) %
                    static_cast<std::int64_t>(m2);
  if (p2 < 0) p2 += m2;
  s.v1 = {s.v1[1], s.v1[2], static_cast<std::uint64_t>(p1)};
  s.v2 = {s.v2[1], s.v2[2], static_cast<std::uint64_t>(p2)};
  return static_cast<std::uint32_t>(p1 > p2 ? p1 - p2 : p1 - p2 + static_cast<std::int64_t>(m1));
}

// One step as the kernels specify it, in unsigned 32-bit words: the same as
// `step` for words below their moduli, and defined for any words (m - v
// wraps modulo 2^32), as seeds used as given at offset 0 reach it.
inline std::uint32_t specified_step(std::uint32_t* v1, std::uint32_t* v2) {
  const std::uint32_t w1 = static_cast<std::uint32_t>(m1) - v1[0];
  const std::uint64_t V1 = 1403580ull * v1[1] + 810728ull * w1;
  const std::uint32_t lo1 = static_cast<std::uint32_t>(V1), hi1 = static_cast<std::uint32_t>(V1 >> 32);
  std::uint32_t p1 = lo1 + 209u * hi1;
  if (p1 < lo1 || p1 > 4294967086u) p1 += 209u;
  const std::uint32_t w2 = static_cast<std::uint32_t>(m2) - v2[0];
  const std::uint64_t V2 = 527612ull * v2[2] + 1370589ull * w2;
  const std::uint64_t W2 = (V2 & 0xffffffffull) + 22853ull * (V2 >> 32);
  const std::uint32_t lo2 = static_cast<std::uint32_t>(W2), hi2 = static_cast<std::uint32_t>(W2 >> 32);
  std::uint32_t p2 = lo2 + 22853u * hi2;
  if (p2 < lo2 || p2 > 4294944442u) p2 += 22853u;
  v1[0] = v1[1];
  v1[1] = v1[2];
  v1[2] = p1;
  v2[0] = v2[1];
  v2[1] = v2[2];
  v2[2] = p2;
  std::uint32_t z = p1 - p2;
  if (p1 <= p2) z -= 209u;
  return z;
}

// Combined outputs of sequence positions 0 .. count - 1 from a state.
inline std::vector<std::uint32_t> sequence(state s, std::size_t count) {
  std::vector<std::uint32_t> z(count);
  for (auto& value : z) value = step(s);
  return z;
}

template <typename To, typename From>
To bits_as(From from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// The uniform of a combined output, formed as the device forms it.
inline double uniform_double(std::uint32_t z) { return static_cast<double>(z) * bits_as<double>(0x3DF000000D10000Bull); }
inline float uniform_float(std::uint32_t z) { return static_cast<float>(z) * bits_as<float>(0x2F800000u); }
template <typename T>
T uniform(std::uint32_t z) {
  if constexpr (sizeof(T) == sizeof(double)) {
    return uniform_double(z);
  } else {
    return uniform_float(z);
  }
}

// Box-Muller from two combined outputs, computed here with the C library's
// calls in the order the values are specified: the one-thread path must
// match it exactly, rounding for rounding.
inline double angle_scale(double) { return ref::bits_as<double>(0x3E1921FB68C8EB59ull); }
inline float angle_scale(float) { return ref::bits_as<float>(0x30C90FDBu); }
inline void c_sincos(double x, double* s, double* c) { ::sincos(x, s, c); }
inline void c_sincos(float x, float* s, float* c) { ::sincosf(x, s, c); }

template <typename T>
std::pair<T, T> box_muller(std::uint32_t z1, std::uint32_t z2) {
  const T l = std::log(ref::uniform<T>(z1));
  const T theta = static_cast<T>(z2) * angle_scale(T());
  T s;
  T c;
  c_sincos(theta, &s, &c);
  const T r = std::sqrt(l * static_cast<T>(-2));
  return {r * s, r * c};
}

// Units in the last place of the larger magnitude between a and b.
template <typename T>
double ulps_apart(T a, T b) {
  const T larger = std::max(std::fabs(a), std::fabs(b));
  if (larger == 0) return 0;
  const T ulp = std::nextafter(larger, std::numeric_limits<T>::infinity()) - larger;
  return std::fabs(static_cast<double>(a) - static_cast<double>(b)) / static_cast<double>(ulp);
}

using table = std::array<unsigned int, mrg32k3a_table_words>;

// The skip-ahead table as it must be: matrix 7g + d - 1 is A^(d 8^g),
// matrix 147 is A^(2^63).
table skip_ahead_table(int component);

// One row of tests/data/mrg32k3a_reference.csv.
struct known_answer {
  std::string seed_name;
  std::array<unsigned int, 3> seed1;
  std::array<unsigned int, 3> seed2;
  std::uint64_t position;
  std::uint32_t z;
};
std::vector<known_answer> load_known_answers();

}  // namespace ref

// The constant block as the last seeding call left it.
struct constant_block {
  std::array<unsigned int, 3> v1, v2;
  ref::table A1, A2;
};
constant_block read_constant_block();

// A device buffer pre-filled with a sentinel, so that a kernel that wrote
// too little, or too much, shows.
template <typename T>
class device_buffer {
 public:
  explicit device_buffer(std::size_t count, T sentinel = sentinel_value()) : count_(count) {
    if (cudaMalloc(&data_, (count + guard) * sizeof(T)) != cudaSuccess) throw std::runtime_error("cudaMalloc failed");
    std::vector<T> fill(count + guard, sentinel);
    cudaMemcpy(data_, fill.data(), fill.size() * sizeof(T), cudaMemcpyHostToDevice);
  }
  ~device_buffer() { cudaFree(data_); }
  device_buffer(const device_buffer&) = delete;
  device_buffer& operator=(const device_buffer&) = delete;

  T* get() const { return data_; }
  // The elements and the guard elements behind them.
  std::vector<T> download_with_guard() const {
    std::vector<T> host(count_ + guard);
    cudaMemcpy(host.data(), data_, host.size() * sizeof(T), cudaMemcpyDeviceToHost);
    return host;
  }
  std::vector<T> download() const {
    auto host = download_with_guard();
    host.resize(count_);
    return host;
  }
  static T sentinel_value() { return static_cast<T>(-12345.0); }
  static constexpr std::size_t guard = 64;

 private:
  std::size_t count_;
  T* data_ = nullptr;
};

// While it lives, the library's launch functions run the one-thread kernels
// on the CPU stand-in (not its lane kernels): for tests of that path's exact
// values. Nothing to choose on a GPU.
class one_thread_path {
 public:
  one_thread_path() { set(false); }
  ~one_thread_path() { set(true); }
  one_thread_path(const one_thread_path&) = delete;
  one_thread_path& operator=(const one_thread_path&) = delete;

 private:
  static void set(bool lanes) {
#if !KIV_PLATFORM_CUDA
    cpu_cuda::testing::set_lanes(lanes);
#else
    static_cast<void>(lanes);
#endif
  }
};
