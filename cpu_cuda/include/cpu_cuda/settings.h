// The stand-in's settings, read from the environment: CPU_CUDA_WORKERS,
// CPU_CUDA_THREAD_ORDER, CPU_CUDA_LANES, CPU_CUDA_DISCRETE,
// CPU_CUDA_HOLD_ASYNC and CPU_CUDA_FAIL. A malformed one never ends the
// process: the stand-in runs on its default, every launch fails as an
// invalid value, and this says why.
#pragma once

#include <string>

namespace cpu_cuda {

// Empty when every setting is absent or well formed; otherwise the first
// malformed one, its value and what it accepts.
std::string setting_problem();

}  // namespace cpu_cuda
