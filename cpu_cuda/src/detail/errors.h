// The last-error state of the stand-in and its test-only failure injection.
#pragma once

#include <cstddef>

#include "cpu_cuda/runtime.h"
#include "cpu_cuda/testing.h"

namespace cpu_cuda::detail {

using call_kind = cpu_cuda::testing::runtime_call;
constexpr std::size_t call_kinds = static_cast<std::size_t>(call_kind::launch) + 1;

// Records a failure as the calling thread's last error and returns it.
cudaError_t record(cudaError_t error);

// cudaSuccess, or the error that a test asked this call to fail with.
cudaError_t injected_failure(call_kind call);

}  // namespace cpu_cuda::detail
