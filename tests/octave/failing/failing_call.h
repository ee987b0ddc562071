// Test-only: arranges a failure of the CPU stand-in inside a front's own
// module, since every module carries its own copy of the stand-in.
#pragma once

#include <string>

#include "cpu_cuda/testing.h"

// The first runtime call of kind `call` ("malloc", "memcpy", "host_register"
// or "none") fails with `error` ("memory": out of memory, else a launch
// failure, an error that is not about memory). False for a name it does
// not know.
inline bool kiv_arrange_failure(const std::string& call, const std::string& error) {
  using cpu_cuda::testing::runtime_call;
  cpu_cuda::testing::clear_failures();
  const cudaError_t code = error == "memory" ? cudaErrorMemoryAllocation : cudaErrorLaunchFailure;
  if (call == "none") return true;
  if (call == "malloc") {
    cpu_cuda::testing::fail_call(runtime_call::malloc, code);
  } else if (call == "memcpy") {
    cpu_cuda::testing::fail_call(runtime_call::memcpy, code);
  } else if (call == "host_register") {
    cpu_cuda::testing::fail_call(runtime_call::host_register, code);
  } else {
    return false;
  }
  return true;
}
