// The stand-in's pool of workers, on which it runs grids and large copies.
#pragma once

#include "kiv_worker_pool.h"

namespace cpu_cuda::detail {

using worker_pool = kiv_worker_pool;

// The pool of the process (of the loaded library): created on first use,
// joined when the library is unloaded or the process exits.
worker_pool& pool();
void rebuild_pool(int workers);

}  // namespace cpu_cuda::detail
