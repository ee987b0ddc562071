#include "detail/worker_pool.h"

#include <pthread.h>

#include <memory>
#include <mutex>

#include "detail/settings.h"

namespace cpu_cuda::detail {
namespace {

// CPU_CUDA_WORKERS=n sets the pool's size (the calling thread counts as
// one); otherwise, or when it is malformed, one worker per core the process
// may run on.
int default_workers() {
  const int workers = workers_setting();
  return workers > 0 ? workers : kiv_cores_available();
}

std::mutex pool_mutex;
std::unique_ptr<worker_pool> process_pool;  // destroyed, and its threads joined, at unload or exit

// A forked child (Octave's parallel workers, for one) has only the thread
// that forked: the pool's threads are gone, so the child forgets the pool
// without joining them and starts its own on first use.
void forget_pool_in_child() { static_cast<void>(process_pool.release()); }

}  // namespace

worker_pool& pool() {
  static const bool fork_handled = pthread_atfork(nullptr, nullptr, &forget_pool_in_child) == 0;
  static_cast<void>(fork_handled);
  std::lock_guard<std::mutex> lock(pool_mutex);
  if (!process_pool) process_pool = std::make_unique<worker_pool>(default_workers());
  return *process_pool;
}

void rebuild_pool(int workers) {
  std::lock_guard<std::mutex> lock(pool_mutex);
  process_pool.reset();
  process_pool = std::make_unique<worker_pool>(workers > 0 ? workers : default_workers());
}

}  // namespace cpu_cuda::detail
