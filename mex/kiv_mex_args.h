// Decoding of the five MATLAB arguments of Kiv_uniform_double and
// Kiv_normal_double, and the generation sequence behind them. Plain C++ on
// doubles and device calls: the MEX adapter only collects the facts of its
// mxArrays, so all of this is tested and fuzzed without a MEX host.
#pragma once

#include <cstddef>
#include <string>

// What the adapter could read of a scalar argument (m, n, offset): its first
// element as a double, when it is a real, non-empty numeric or logical array.
struct kiv_mex_scalar {
  bool readable = false;
  double value = 0;
};

// A seed argument: its real double data, when it is a real double array.
struct kiv_mex_seed {
  bool real_double = false;
  const double* data = nullptr;
  std::size_t count = 0;
};

struct kiv_mex_arguments {
  int inputs = 0;
  int outputs = 0;
  kiv_mex_scalar m, n, offset;
  kiv_mex_seed seed1, seed2;
};

struct kiv_mex_request {
  int m = 0;
  int n = 0;
  int np = 0;  // numbers per thread: m*n / (256 blocks * 64 threads)
  unsigned int seed1[3] = {0, 0, 0};
  unsigned int seed2[3] = {0, 0, 0};
  unsigned long long offset = 0;
};

// A refusal: the identifier's mnemonic (`<function>:<mnemonic>`) and the message.
struct kiv_mex_refusal {
  const char* mnemonic = nullptr;
  std::string message;
};

struct kiv_mex_decoded {
  bool accepted = false;
  kiv_mex_request request;
  kiv_mex_refusal refusal;
};

constexpr int kiv_mex_blocks = 256;
constexpr int kiv_mex_threads = 64;
constexpr long long kiv_mex_numbers_per_launch_step = 1LL * kiv_mex_blocks * kiv_mex_threads;  // 16384
extern const char kiv_mex_size_rule_message[];  // "m*n need to be a multiple of 64*256"

// Messages do not name the function: the MEX host puts its name in front.
kiv_mex_decoded kiv_mex_decode(const kiv_mex_arguments& arguments);

using kiv_mex_launch = void (*)(int nb, int nt, int np, double* d_P);

// Allocates the device buffer, seeds, launches and copies the m*n values to
// `result`. Returns an empty string, or why the device part failed (the
// buffer is released either way).
std::string kiv_mex_generate(const kiv_mex_request& request, kiv_mex_launch launch, double* result);
