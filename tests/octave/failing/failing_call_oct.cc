// kiv_failing_call (call, error, m, n, seed1, seed2, offset) as a native
// function over Kiv_uniform_double's body; see failing_call_mex.cpp.
#include "failing_call.h"
#include "kiv_gpu_rng_lib.h"
#include "kiv_octave_function.h"

DEFUN_DLD(kiv_failing_call, args, nargout, "Test-only: Kiv_uniform_double with a failing runtime call.") {
  if (args.length() == 1) {
    RowVector live(2);
    live(0) = cpu_cuda::testing::live_allocations();
    live(1) = cpu_cuda::testing::live_host_registrations();
    return octave_value(live);
  }
  if (args.length() < 2 || !kiv_arrange_failure(args(0).string_value(), args(1).string_value())) {
    error_with_id("kiv_failing_call:usage", "kiv_failing_call: unknown runtime call");
  }
  return kiv_octave_function<double>("Kiv_uniform_double", kiv_gpu_mrg32k3a_uniform<double>, false,
                                     args.slice(2, args.length() - 2), nargout);
}
