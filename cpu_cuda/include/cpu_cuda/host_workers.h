// The stand-in's device is the CPU's cores, run by one pool of workers. Host
// code of the process that works beside the device (copying its results
// into host memory, say) runs on the same pool rather than start threads of
// its own, so that a process has one set of threads for the CPU.
#pragma once

#include "kiv_worker_pool.h"

namespace cpu_cuda {

// The pool the stand-in runs grids on; jobs of several callers run one after
// the other.
kiv_worker_pool& host_workers();

}  // namespace cpu_cuda
