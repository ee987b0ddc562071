#include "kiv_worker_pool.h"

#include <sched.h>

#include <chrono>
#include <system_error>

namespace {

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// An idle worker polls this long before it sleeps: long enough to catch the
// next job of a loop of jobs (launches, chunks of a copy) without a wake-up, short enough not to
// keep a core busy between the calls of an interactive session. After the
// first few microseconds it yields the core at every poll, so that the
// threads of other processes (parallel workers, say) get it at once.
constexpr auto spin_before_sleep = std::chrono::microseconds(300);
constexpr auto spin_without_yield = std::chrono::microseconds(20);
constexpr int polls_per_clock_read = 64;
// The caller waiting for the last tasks of its job: some tens of microseconds.
constexpr int caller_polls_before_yield = 2000;

}  // namespace

int kiv_cores_available() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

// A thread the system will not start (a limit on the user's processes, say)
// leaves the pool with those it has: at least the calling thread.
kiv_worker_pool::kiv_worker_pool(int workers) {
  for (int worker = 1; worker < workers; ++worker) {
    try {
      threads_.emplace_back([this, worker] { worker_loop(worker); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

kiv_worker_pool::~kiv_worker_pool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    stop_requested_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void kiv_worker_pool::run(int tasks, task_function function, void* context) {
  if (tasks <= 0) return;
  std::lock_guard<std::mutex> one_job_at_a_time(run_mutex_);
  if (threads_.empty() || tasks == 1) {
    for (int task = 0; task < tasks; ++task) function(context, task, 0);
    return;
  }
  function_ = function;
  context_ = context;
  tasks_ = tasks;
  finished_.store(0, std::memory_order_relaxed);
  std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
  if (generation == 0) generation = 1;  // 0 is the generation no job has
  pause(pause_point::job_described, 0);
  claim_.store(std::uint64_t{generation} << 32 | static_cast<std::uint32_t>(tasks), std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation_.store(generation, std::memory_order_release);
    if (sleepers_ > 0) wake_.notify_all();
  }
  take_tasks(generation, 0);
  for (int polls = 0; finished_.load(std::memory_order_acquire) != tasks; ++polls) {
    if (polls < caller_polls_before_yield) {
      cpu_relax();
    } else {
      std::this_thread::yield();
    }
  }
}

void kiv_worker_pool::take_tasks(std::uint32_t generation, int worker) {
  std::uint64_t claim = claim_.load(std::memory_order_acquire);
  for (;;) {
    pause(pause_point::claim_read, worker);
    if (static_cast<std::uint32_t>(claim >> 32) != generation) return;
    // Whether a task is left is read from the claim word alone: a worker
    // late for a finished job, which may see the next job's count already,
    // finds that job's claims spent.
    const auto left = static_cast<std::uint32_t>(claim);
    if (left == 0) return;
    if (claim_.compare_exchange_weak(claim, claim - 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
      // tasks_ stays this job's until this task has finished.
      function_(context_, tasks_ - static_cast<int>(left), worker);
      finished_.fetch_add(1, std::memory_order_release);
      claim = claim_.load(std::memory_order_acquire);
    }
  }
}

std::uint32_t kiv_worker_pool::wait_for_job(std::uint32_t seen_generation) {
  const auto start = std::chrono::steady_clock::now();
  bool yielding = false;
  for (int polls = 1;; ++polls) {
    if (stop_requested_.load(std::memory_order_acquire)) return 0;
    const std::uint32_t generation = generation_.load(std::memory_order_acquire);
    if (generation != seen_generation) return generation;
    if (yielding) {
      sched_yield();
    } else {
      cpu_relax();
    }
    if (polls % polls_per_clock_read == 0) {
      const auto waited = std::chrono::steady_clock::now() - start;
      if (waited > spin_before_sleep) break;
      yielding = waited > spin_without_yield;
    }
  }
  std::unique_lock<std::mutex> lock(mutex_);
  ++sleepers_;
  wake_.wait(lock, [&] { return stopping_ || generation_.load(std::memory_order_relaxed) != seen_generation; });
  --sleepers_;
  return stopping_ ? 0 : generation_.load(std::memory_order_relaxed);
}

void kiv_worker_pool::worker_loop(int worker) {
  std::uint32_t seen_generation = 0;
  while (const std::uint32_t generation = wait_for_job(seen_generation)) {
    take_tasks(generation, worker);
    pause(pause_point::job_left, worker);
    seen_generation = generation;
  }
}
