// The worker pool: every task of a job runs once, and has finished when
// run() returns, even for a worker that comes late to the job before.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "kiv_worker_pool.h"

namespace {

using pause_point = kiv_worker_pool::pause_point;

// Worker 1 held where it has read the claims of the first job, until the
// caller has written the second job and not yet opened its tasks; released
// there, it goes on until it leaves the first job, while the caller waits.
struct late_worker {
  std::mutex mutex;
  std::condition_variable changed;
  bool second_job = false;  // set before the second run
  bool holding = false;     // worker 1 is held with the first job's claim word
  bool released = false;
  bool left = false;        // worker 1 has left the first job
  bool open = false;        // the second job's tasks may be claimed
  int early_runs = 0;       // tasks of the second job run before that
  std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(16);
  std::atomic<int> done{0};

  static void pause(void* context, pause_point point, int worker) {
    auto& s = *static_cast<late_worker*>(context);
    std::unique_lock<std::mutex> lock(s.mutex);
    if (point == pause_point::claim_read && worker == 1 && !s.holding) {
      s.holding = true;
      s.changed.notify_all();
      s.changed.wait(lock, [&] { return s.released; });
    } else if (point == pause_point::job_left && worker == 1 && s.released) {
      s.left = true;
      s.changed.notify_all();
    } else if (point == pause_point::job_described && s.second_job) {
      s.changed.wait(lock, [&] { return s.holding; });
      s.released = true;
      s.changed.notify_all();
      s.changed.wait(lock, [&] { return s.left; });
      // A task already run would be counted against this job, which would
      // then return before its last task ends, or never: stop it here.
      if (s.early_runs > 0) throw std::runtime_error("a task of the next job ran on a claim of the finished one");
      s.open = true;
    }
  }

  static void first_task(void*, int, int) {}

  static void second_task(void* context, int task, int) {
    auto& s = *static_cast<late_worker*>(context);
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (!s.open) ++s.early_runs;
    }
    s.runs[static_cast<std::size_t>(task)].fetch_add(1, std::memory_order_relaxed);
    s.done.fetch_add(1, std::memory_order_relaxed);
  }
};

// A worker that reads the claims of a finished job while the caller writes
// a larger next one takes none of its tasks: the claims it read are spent,
// whatever the next job's count.
TEST(WorkerPool, LateWorkerTakesNoTaskOfTheNextJob) {
  for (int second_tasks : {3, 16}) {
    late_worker s;
    kiv_worker_pool pool(2);
    ASSERT_EQ(pool.size(), 2);
    pool.set_pauses_for_testing(&late_worker::pause, &s);
    pool.run(2, &late_worker::first_task, &s);  // worker 1 held: the caller runs both
    s.second_job = true;
    try {
      pool.run(second_tasks, &late_worker::second_task, &s);
    } catch (const std::runtime_error& e) {
      FAIL() << second_tasks << " tasks: " << e.what();
    }
    EXPECT_EQ(s.done.load(), second_tasks) << "run() returned before every task had finished";
    for (int task = 0; task < second_tasks; ++task) {
      EXPECT_EQ(s.runs[static_cast<std::size_t>(task)].load(), 1) << second_tasks << " tasks: task " << task;
    }
  }
}

// Jobs of few tasks and of many in turn, on more workers than tasks and
// fewer: each task once, all finished at return.
TEST(WorkerPool, EveryTaskOnceAndFinishedAtReturn) {
  struct job {
    std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(256);
    std::atomic<int> done{0};
  };
  const auto task = [](void* context, int t, int) {
    auto& j = *static_cast<job*>(context);
    j.runs[static_cast<std::size_t>(t)].fetch_add(1, std::memory_order_relaxed);
    j.done.fetch_add(1, std::memory_order_relaxed);
  };
  for (int workers : {2, 5, 16}) {
    kiv_worker_pool pool(workers);
    for (int n = 0; n < 2000; ++n) {
      const int tasks = n % 2 == 0 ? 1 + n % 7 : 64 + n % 192;
      job j;
      pool.run(tasks, task, &j);
      ASSERT_EQ(j.done.load(), tasks) << workers << " workers, job " << n;
      for (int t = 0; t < tasks; ++t) {
        ASSERT_EQ(j.runs[static_cast<std::size_t>(t)].load(), 1) << workers << " workers, job " << n << ", task " << t;
      }
    }
  }
}

}  // namespace
