// Reading the stand-in's settings: one rule for each variable, used where
// the setting takes effect and by cpu_cuda::setting_problem.
#pragma once

#include <string>

#include "cpu_cuda/runtime.h"
#include "cpu_cuda/testing.h"

namespace cpu_cuda::detail {

constexpr int max_workers = 4096;

// CPU_CUDA_WORKERS: a whole number from 1 to max_workers; 0 when absent,
// empty or malformed (the default then applies).
int workers_setting();

// CPU_CUDA_LANES, CPU_CUDA_DISCRETE, CPU_CUDA_HOLD_ASYNC: 0 or 1; the
// default when absent, empty or malformed.
bool switch_setting(const char* name, bool default_value);

enum class thread_order { index, reversed, shuffled };
struct order_setting {
  thread_order order = thread_order::index;
  unsigned long long seed = 0;
};
// index, reversed or shuffled:<seed> (null or empty: index); false for
// anything else.
bool parse_order(const char* value, order_setting& setting);

// CPU_CUDA_FAIL=NAME[:N][=ERROR]: calls of kind NAME fail with ERROR (by
// default the call's usual failure) after the first N of them (default 0).
struct failure_setting {
  bool armed = false;
  testing::runtime_call call = testing::runtime_call::launch;
  unsigned long long calls_to_pass = 0;
  cudaError_t error = cudaSuccess;
};
bool parse_failure(const char* value, failure_setting& setting);

}  // namespace cpu_cuda::detail
