// Running a grid: blocks are the tasks of the worker pool; inside a block the
// threads run one after the other on the worker.
//
// The first thread runs on the worker's own stack. If it finishes without
// reaching a barrier, the kernel has none (a barrier must be reached by every
// thread of a block), and the other threads run as a plain loop: no fiber at
// all. If it reaches one, the block switches to fibers: the first thread stays
// on the worker's stack, every other thread gets a fiber, and at each barrier a
// thread hands the worker to the next unfinished thread of the block.
//
// Threads run in index order. For tests, CPU_CUDA_THREAD_ORDER=reversed runs
// them from the last to the first, and CPU_CUDA_THREAD_ORDER=shuffled:<seed>
// in a new seeded random order between every two barriers, so that a kernel
// whose shared-memory use is only correct in index order fails.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/context/fiber.hpp>

// AddressSanitizer must be told of every switch between stacks.
#if defined(__SANITIZE_ADDRESS__)
#define CPU_CUDA_ANNOTATE_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CPU_CUDA_ANNOTATE_FIBERS 1
#endif
#endif
#ifndef CPU_CUDA_ANNOTATE_FIBERS
#define CPU_CUDA_ANNOTATE_FIBERS 0
#endif
#if CPU_CUDA_ANNOTATE_FIBERS
#include <sanitizer/common_interface_defs.h>
#endif

#include "cpu_cuda/device.h"
#include "cpu_cuda/lane_blocks.h"
#include "cpu_cuda/settings.h"
#include "cpu_cuda/testing.h"
#include "detail/errors.h"
#include "detail/settings.h"
#include "detail/streams.h"
#include "detail/worker_pool.h"

__thread uint3 threadIdx;
__thread uint3 blockIdx;
__thread dim3 blockDim;
__thread dim3 gridDim;

namespace cpu_cuda::detail {
namespace {

namespace ctx = boost::context;

constexpr unsigned max_threads_per_block = 1024;
constexpr unsigned max_grid_y_z = 65535;
constexpr unsigned max_grid_x = 2147483647u;
// Enough for the kernels and the math library; only touched pages cost.
#if CPU_CUDA_ANNOTATE_FIBERS
constexpr std::size_t fiber_stack_bytes = 1u << 20;  // instrumented frames are larger
#else
constexpr std::size_t fiber_stack_bytes = 256u << 10;
#endif
constexpr std::size_t stack_colours = 61;
constexpr std::size_t stack_colour_bytes = 64;
// More tasks than workers, so that uneven blocks still balance, and so do
// even runs of parts of lane blocks on cores that other processes slow
// down: to within a part, if there are enough of them.
constexpr int tasks_per_worker = 8;
constexpr int lane_tasks_per_worker = 64;

[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "cpu_cuda: %s\n", what);
  std::abort();
}

// Fiber stacks of one worker, kept while the library is loaded so that a
// launch maps no memory. A guard page below each stack turns an overflow into a
// fault instead of silent corruption.
class stack_pool {
 public:
  stack_pool() = default;
  stack_pool(const stack_pool&) = delete;
  stack_pool& operator=(const stack_pool&) = delete;
  ~stack_pool() {
    for (auto& stack : free_) munmap(static_cast<char*>(stack.sp) - stack.size - page(), fiber_stack_bytes + page());
  }

  ctx::stack_context take() {
    if (!free_.empty()) {
      const ctx::stack_context stack = free_.back();
      free_.pop_back();
      return stack;
    }
    void* base = mmap(nullptr, fiber_stack_bytes + page(), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) fatal("cannot map a fiber stack");
    mprotect(base, page(), PROT_NONE);
    // Stacks all start at the same offset within a page, so the hot frames
    // of a block's fibers would compete for the same cache sets; shifting
    // each stack's top by a different multiple of a cache line spreads them.
    const std::size_t shift = (mapped_++ % stack_colours) * stack_colour_bytes;
    ctx::stack_context stack;
    stack.size = fiber_stack_bytes - shift;
    stack.sp = static_cast<char*>(base) + page() + fiber_stack_bytes - shift;
    return stack;
  }
  void give_back(const ctx::stack_context& stack) { free_.push_back(stack); }
  void reserve(std::size_t stacks) { free_.reserve(stacks); }

 private:
  static std::size_t page() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
  std::vector<ctx::stack_context> free_;
  std::size_t mapped_ = 0;
};

struct stack_bounds {
  const void* bottom = nullptr;
  std::size_t size = 0;
};

// On the stack being left, just before a switch; no fake stack for a fiber
// that will not run again.
inline void leaving_stack(void** fake_stack, const stack_bounds& to) {
#if CPU_CUDA_ANNOTATE_FIBERS
  __sanitizer_start_switch_fiber(fake_stack, to.bottom, to.size);
#else
  static_cast<void>(fake_stack);
  static_cast<void>(to);
#endif
}

// On the stack just entered; learns the bounds of the stack that was left.
inline void entered_stack(void* fake_stack, stack_bounds& from) {
#if CPU_CUDA_ANNOTATE_FIBERS
  __sanitizer_finish_switch_fiber(fake_stack, &from.bottom, &from.size);
#else
  static_cast<void>(fake_stack);
  static_cast<void>(from);
#endif
}

struct stack_lease {
  stack_pool* stacks;
  stack_bounds* bounds;
  ctx::stack_context allocate() {
    const ctx::stack_context stack = stacks->take();
    *bounds = {static_cast<const char*>(stack.sp) - stack.size, stack.size};
    return stack;
  }
  void deallocate(ctx::stack_context& stack) noexcept { stacks->give_back(stack); }
};

struct launch_job {
  thread_body body;
  const void* closure;
  dim3 grid;
  dim3 block;
  unsigned long long first_block;  // blocks below it are left out (testing::run_blocks_from)
  unsigned long long blocks;
  unsigned long long blocks_per_task;
};

// A malformed CPU_CUDA_THREAD_ORDER runs in index order; launches fail
// while it is set (cpu_cuda::setting_problem).
order_setting order_from_environment() {
  order_setting setting;
  if (!parse_order(std::getenv("CPU_CUDA_THREAD_ORDER"), setting)) setting = {};
  return setting;
}

order_setting& order_in_use() {
  static order_setting setting = order_from_environment();
  return setting;
}

// splitmix64: a small, well-mixed generator for the shuffles.
unsigned long long next_random(unsigned long long& state) {
  unsigned long long z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// What a worker knows of the block it runs.
struct block_run {
  const launch_job* job = nullptr;
  unsigned threads = 0;
  bool fibers_started = false;
  bool plain_loop = false;  // the first thread finished without a barrier: the rest run as a loop
  unsigned running = 0;     // the thread that has the worker now
  unsigned previous = 0;    // the thread that handed it over
  unsigned leader = 0;      // the thread on the worker's own stack
  // The order of this turn between barriers (empty: index order), and the
  // place of the running thread in it.
  thread_order order_kind = thread_order::index;
  std::vector<unsigned> order;
  unsigned place = 0;
  unsigned long long random_state = 0;
  // parked[t] resumes thread t; parked[leader] is the leader on the worker's
  // stack, or, once the leader has finished, the block runner waiting there.
  std::vector<ctx::fiber> parked;
  std::vector<char> finished;
  std::vector<stack_bounds> bounds;  // of each thread's stack, for the sanitizer

  unsigned at(unsigned p) const { return order.empty() ? p : order[p]; }
};

void shuffle(block_run& run) {
  for (unsigned i = run.threads - 1; i > 0; --i) {
    const auto j = static_cast<unsigned>(next_random(run.random_state) % (i + 1));
    std::swap(run.order[i], run.order[j]);
  }
}

void choose_order(block_run& run, unsigned long long block) {
  const order_setting& setting = order_in_use();
  run.order_kind = setting.order;
  run.place = 0;
  if (setting.order == thread_order::index) {
    run.order.clear();
    return;
  }
  run.order.resize(run.threads);
  for (unsigned t = 0; t < run.threads; ++t)
    run.order[t] = setting.order == thread_order::reversed ? run.threads - 1 - t : t;
  if (setting.order == thread_order::shuffled) {
    run.random_state = setting.seed ^ (block * 0x2545f4914f6cdd1dull);
    shuffle(run);
  }
}

// Room for the largest block is made at the launch, on its caller, so that a
// block's run allocates nothing on a worker, where a failure could not be
// reported.
struct worker_state {
  stack_pool stacks;
  block_run block;
  worker_state() {
    stacks.reserve(max_threads_per_block);
    block.order.reserve(max_threads_per_block);
    block.parked.reserve(max_threads_per_block);
    block.finished.reserve(max_threads_per_block);
    block.bounds.reserve(max_threads_per_block);
  }
};

thread_local worker_state* current_worker = nullptr;

// One state per worker index, kept across launches so that fiber stacks are
// mapped once. Launches hold the mutex: the grid of one runs after the other.
std::mutex launch_mutex;
std::vector<std::unique_ptr<worker_state>> worker_states;

uint3 index_in(unsigned long long linear, dim3 extent) {
  if (extent.y == 1 && extent.z == 1) return {static_cast<unsigned>(linear), 0, 0};  // no divisions per thread
  uint3 index;
  index.x = static_cast<unsigned>(linear % extent.x);
  linear /= extent.x;
  index.y = static_cast<unsigned>(linear % extent.y);
  index.z = static_cast<unsigned>(linear / extent.y);
  return index;
}

void set_thread(const block_run& run, unsigned thread) { threadIdx = index_in(thread, run.job->block); }

constexpr unsigned no_thread = ~0u;

// The next unfinished thread after the running one in this turn's order; at
// the end of a turn (every unfinished thread has had one since the last
// barrier) the next turn starts, in a new order when shuffled. Returns the
// running thread itself when no other is left, and no_thread when every
// thread has finished.
unsigned next_unfinished(block_run& run) {
  for (unsigned step = 1; step <= run.threads; ++step) {
    unsigned p = run.place + 1;
    if (p == run.threads) {
      p = 0;
      if (run.order_kind == thread_order::shuffled) shuffle(run);
    }
    run.place = p;
    if (!run.finished[run.at(p)]) return run.at(p);
  }
  return no_thread;
}

// Hands the worker from the running thread to `next`, and returns when some
// thread hands it back. Threads pass the worker around the ring, so between
// two turns of one thread every other unfinished thread has had a turn:
// that is the barrier.
void switch_to(block_run& run, unsigned next) {
  run.previous = run.running;
  run.running = next;
  set_thread(run, next);
  void* fake_stack = nullptr;
  leaving_stack(&fake_stack, run.bounds[next]);
  ctx::fiber handed_back_by = std::move(run.parked[next]).resume();
  entered_stack(fake_stack, run.bounds[run.previous]);
  run.parked[run.previous] = std::move(handed_back_by);
}

void start_fibers(worker_state& worker) {
  block_run& run = worker.block;
  run.fibers_started = true;
  run.finished.assign(run.threads, 0);
  run.bounds.assign(run.threads, stack_bounds{});
  run.parked.clear();
  run.parked.resize(run.threads);  // the leader's slot is filled when it first hands over
  for (unsigned thread = 0; thread < run.threads; ++thread) {
    if (thread == run.leader) continue;
    run.parked[thread] = ctx::fiber(std::allocator_arg, stack_lease{&worker.stacks, &run.bounds[thread]},
                                    [&run, thread](ctx::fiber&& from) {
      entered_stack(nullptr, run.bounds[run.previous]);
      run.parked[run.previous] = std::move(from);
      run.job->body(run.job->closure);
      run.finished[thread] = 1;
      // With no other thread left, the leader's slot holds the block runner.
      const unsigned next = next_unfinished(run);
      const unsigned to = next == no_thread ? run.leader : next;
      run.previous = thread;
      run.running = to;
      set_thread(run, to);
      leaving_stack(nullptr, run.bounds[to]);
      return std::move(run.parked[to]);
    });
  }
}

void run_block(worker_state& worker, const launch_job& job, unsigned long long block) {
  block_run& run = worker.block;
  run.job = &job;
  run.threads = job.block.x * job.block.y * job.block.z;
  run.fibers_started = false;
  run.plain_loop = false;
  choose_order(run, block);
  run.leader = run.at(0);
  run.running = run.leader;
  blockIdx = index_in(block, job.grid);

  set_thread(run, run.leader);
  job.body(job.closure);
  if (!run.fibers_started) {
    run.plain_loop = true;
    for (unsigned p = 1; p < run.threads; ++p) {
      set_thread(run, run.at(p));
      job.body(job.closure);
    }
    return;
  }
  // The leader is done; the others go on without it, and the last to finish
  // hands the worker back here.
  run.finished[run.leader] = 1;
  const unsigned next = next_unfinished(run);
  if (next != no_thread) switch_to(run, next);
  run.parked.clear();
}

void run_blocks(void* context, int task, int worker_index) {
  const auto& job = *static_cast<const launch_job*>(context);
  worker_state& worker = *worker_states[static_cast<std::size_t>(worker_index)];
  current_worker = &worker;
  blockDim = job.block;
  gridDim = job.grid;
  const unsigned long long first = job.first_block + static_cast<unsigned long long>(task) * job.blocks_per_task;
  const unsigned long long last = std::min(job.blocks, first + job.blocks_per_task);
  for (unsigned long long block = first; block < last; ++block) run_block(worker, job, block);
  current_worker = nullptr;
}

struct lane_job {
  lane_block_body body;
  const void* closure;
  dim3 grid;
  dim3 block;
  unsigned long long first_part;
  unsigned long long parts;  // from first_part on
  int tasks;
};

void run_lane_blocks(void* context, int task, int worker_index) {
  static_cast<void>(worker_index);
  const auto& job = *static_cast<const lane_job*>(context);
  blockDim = job.block;
  gridDim = job.grid;
  // Task i of T runs parts i P / T to (i + 1) P / T: runs differ by one part at most.
  const auto tasks = static_cast<unsigned long long>(job.tasks);
  const unsigned long long first = job.first_part + job.parts * static_cast<unsigned long long>(task) / tasks;
  const unsigned long long last = job.first_part + job.parts * (static_cast<unsigned long long>(task) + 1) / tasks;
  job.body(job.closure, first, last - first);
}

// The first block that launches run; set by the tests.
unsigned long long first_block_to_run = 0;

// Set by CPU_CUDA_LANES=0 or by the tests.
bool& lanes_switch() {
  static bool enabled = switch_setting("CPU_CUDA_LANES", true);
  return enabled;
}

bool valid_configuration(dim3 grid, dim3 block) {
  const unsigned long long threads = 1ull * block.x * block.y * block.z;
  return block.x >= 1 && block.y >= 1 && block.z >= 1 && threads <= max_threads_per_block && grid.x >= 1 &&
         grid.x <= max_grid_x && grid.y >= 1 && grid.y <= max_grid_y_z && grid.z >= 1 && grid.z <= max_grid_y_z;
}

// The recorded error of a launch that cannot run (a failure made on
// purpose, or an impossible shape), or cudaSuccess.
cudaError_t refusal(dim3 grid, dim3 block) {
  if (const cudaError_t injected = injected_failure(call_kind::launch)) return record(injected);
  if (!setting_problem().empty()) return record(cudaErrorInvalidValue);
  if (!valid_configuration(grid, block)) return record(cudaErrorInvalidConfiguration);
  return cudaSuccess;
}

}  // namespace

namespace {

cudaError_t launch_grid(thread_body body, const void* closure, dim3 grid, dim3 block, std::size_t shared_bytes,
                        cudaStream_t stream) {
  static_cast<void>(shared_bytes);  // blocks own their static shared storage; none is dynamic here
  if (const cudaError_t refused = refusal(grid, block)) return refused;
  finish_work_before(stream);  // the grid itself runs on the caller

  std::lock_guard<std::mutex> one_grid_at_a_time(launch_mutex);
  const unsigned long long blocks = 1ull * grid.x * grid.y * grid.z;
  const unsigned long long first = std::min(first_block_to_run, blocks);
  if (first == blocks) return cudaSuccess;
  launch_job job{body, closure, grid, block, first, blocks, 1};
  worker_pool& workers = pool();
  if (worker_states.size() < static_cast<std::size_t>(workers.size())) worker_states.resize(workers.size());
  for (auto& state : worker_states) {
    if (!state) state = std::make_unique<worker_state>();
  }
  const unsigned long long max_tasks = 1ull * workers.size() * tasks_per_worker;
  job.blocks_per_task = (blocks - first + max_tasks - 1) / max_tasks;
  const auto tasks = static_cast<int>((blocks - first + job.blocks_per_task - 1) / job.blocks_per_task);
  workers.run(tasks, &run_blocks, &job);
  return cudaSuccess;
}

}  // namespace

cudaError_t launch(thread_body body, const void* closure, dim3 grid, dim3 block, std::size_t shared_bytes,
                   cudaStream_t stream) {
  return without_exceptions([&] { return launch_grid(body, closure, grid, block, shared_bytes, stream); });
}

}  // namespace cpu_cuda::detail

bool cpu_cuda::lane_blocks_enabled() {
  using namespace cpu_cuda::detail;
  return lanes_switch() && order_in_use().order == thread_order::index;
}

namespace {

cudaError_t launch_lanes(cpu_cuda::lane_block_body body, const void* closure, dim3 grid, dim3 block,
                         unsigned int parts_per_block, unsigned long long min_parts_per_run) {
  using namespace cpu_cuda::detail;
  if (const cudaError_t refused = refusal(grid, block)) return refused;
  finish_work_before(nullptr);
  std::lock_guard<std::mutex> one_grid_at_a_time(launch_mutex);
  const unsigned long long blocks = 1ull * grid.x * grid.y * grid.z;
  const unsigned long long first = std::min(first_block_to_run, blocks);
  if (first == blocks) return cudaSuccess;
  const unsigned long long parts = std::max(1u, parts_per_block);
  lane_job job{body, closure, grid, block, first * parts, (blocks - first) * parts, 1};
  worker_pool& workers = pool();
  // A whole number of runs per worker, where there are more runs than
  // workers: 16 runs on 15 workers would take two runs' time.
  const auto pool_size = static_cast<unsigned long long>(workers.size());
  unsigned long long runs = std::max(1ull, job.parts / std::max(1ull, min_parts_per_run));
  runs = std::min(runs, pool_size * lane_tasks_per_worker);
  if (runs > pool_size) runs -= runs % pool_size;
  job.tasks = static_cast<int>(runs);
  workers.run(job.tasks, &run_lane_blocks, &job);
  return cudaSuccess;
}

}  // namespace

cudaError_t cpu_cuda::launch_lane_blocks(lane_block_body body, const void* closure, dim3 grid, dim3 block,
                                         unsigned int parts_per_block, unsigned long long min_parts_per_run) {
  return cpu_cuda::detail::without_exceptions(
      [&] { return launch_lanes(body, closure, grid, block, parts_per_block, min_parts_per_run); });
}

void cpu_cuda::testing::set_lanes(bool enabled) {
  using namespace cpu_cuda::detail;
  std::lock_guard<std::mutex> between_grids(launch_mutex);
  lanes_switch() = enabled;
}

void cpu_cuda::testing::run_blocks_from(unsigned long long first_block) {
  using namespace cpu_cuda::detail;
  std::lock_guard<std::mutex> between_grids(launch_mutex);
  first_block_to_run = first_block;
}

bool cpu_cuda::testing::set_thread_order(const char* order) {
  using namespace cpu_cuda::detail;
  std::lock_guard<std::mutex> between_grids(launch_mutex);
  return parse_order(order, order_in_use());
}

void __syncthreads() {
  using namespace cpu_cuda::detail;
  if (current_worker == nullptr) fatal("__syncthreads called outside a kernel");
  block_run& run = current_worker->block;
  if (!run.fibers_started) {
    if (run.plain_loop)
      fatal(
          "__syncthreads reached by a thread of a block whose first thread "
          "finished without reaching it");
    if (run.threads == 1) return;
    start_fibers(*current_worker);
  }
  const unsigned next = next_unfinished(run);
  if (next != run.running) switch_to(run, next);
}
