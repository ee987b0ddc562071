// The last-error state of the stand-in and its test-only failure injection.
#pragma once

#include <cstddef>
#include <new>
#include <system_error>

#include "cpu_cuda/runtime.h"
#include "cpu_cuda/testing.h"

namespace cpu_cuda::detail {

using call_kind = cpu_cuda::testing::runtime_call;
constexpr std::size_t call_kinds = static_cast<std::size_t>(call_kind::launch) + 1;

// Records a failure as the calling thread's last error and returns it.
cudaError_t record(cudaError_t error);

// cudaSuccess, or the error that a test asked this call to fail with.
cudaError_t injected_failure(call_kind call);

// Runs the body of a runtime call, whose failures are error codes: no
// exception leaves the runtime. Host memory the call cannot have is out of
// memory; a thread the system will not start (a limit on the user's
// processes, say) is cudaErrorOperatingSystem.
template <typename Body>
cudaError_t without_exceptions(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return record(cudaErrorMemoryAllocation);
  } catch (const std::system_error& error) {
    return record(error.code() == std::errc::resource_unavailable_try_again ? cudaErrorOperatingSystem
                                                                            : cudaErrorUnknown);
  } catch (...) {
    return record(cudaErrorUnknown);
  }
}

}  // namespace cpu_cuda::detail
