// A persistent pool of worker threads: the CPU stand-in runs grids and large
// copies on one, the fronts' host copy of a device result on another. The
// calling thread works as worker 0, so a pool of one worker runs everything
// on the caller.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class kiv_worker_pool {
 public:
  using task_function = void (*)(void* context, int task, int worker);

  // `workers` in all, or as many as the system starts.
  explicit kiv_worker_pool(int workers);
  ~kiv_worker_pool();
  kiv_worker_pool(const kiv_worker_pool&) = delete;
  kiv_worker_pool& operator=(const kiv_worker_pool&) = delete;

  int size() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs function(context, task, worker) for every task in [0, tasks) and
  // returns when all have finished. Jobs of several callers run one after
  // the other.
  void run(int tasks, task_function function, void* context);

  // For tests: points where a pause may hold a thread of the pool, so that a
  // test can force an interleaving that timing makes rare. Set before the
  // first run.
  enum class pause_point {
    job_described,  // the caller in run(): the job written, none of its tasks open to claims yet
    claim_read,     // a thread that has just read the claim word, before it decides on a task
    job_left,       // a worker back from a job, before it waits for the next
  };
  using pause_function = void (*)(void* context, pause_point point, int worker);
  void set_pauses_for_testing(pause_function pause, void* context) {
    pause_ = pause;
    pause_context_ = context;
  }

 private:
  void pause(pause_point point, int worker) {
    if (pause_ != nullptr) pause_(pause_context_, point, worker);
  }

  void worker_loop(int worker);
  std::uint32_t wait_for_job(std::uint32_t seen_generation);
  void take_tasks(std::uint32_t generation, int worker);

  std::vector<std::thread> threads_;
  std::mutex run_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int sleepers_ = 0;
  bool stopping_ = false;
  std::atomic<bool> stop_requested_{false};

  // A claim is (generation << 32 | tasks left to claim), the next task being
  // tasks_ - left: a worker that wakes late for a finished job can never
  // claim a task of the next one.
  std::atomic<std::uint64_t> claim_{0};
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<int> finished_{0};
  int tasks_ = 0;  // read only by a thread that holds a claim of its job
  task_function function_ = nullptr;
  void* context_ = nullptr;
  pause_function pause_ = nullptr;
  void* pause_context_ = nullptr;
};

// The cores this process may run on (its affinity mask), at least 1.
int kiv_cores_available();
