// Streams and events of the stand-in.
#include "detail/streams.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "cpu_cuda/testing.h"
#include "detail/errors.h"
#include "detail/settings.h"

namespace cpu_cuda::detail {
namespace {

using sequence = unsigned long long;

// CPU_CUDA_HOLD_ASYNC=1 holds queued work back until something waits for it.
std::atomic<bool> holding{switch_setting("CPU_CUDA_HOLD_ASYNC", false)};

class stream_state;

// A copy engine's copy, in pieces small enough that the C library copies
// them with cached stores: the landed data is still in the caches when the
// host reads it next, as a device's writes into host memory often are.
constexpr std::size_t copy_piece_bytes = std::size_t{256} << 10;

// One piece of a stream's work: a copy, or a wait for work of another stream.
struct stream_work {
  sequence number = 0;
  void* destination = nullptr;
  const void* source = nullptr;
  std::size_t bytes = 0;
  std::shared_ptr<stream_state> awaited;  // set for a wait
  sequence awaited_number = 0;
};

void copy_in_pieces(const stream_work& work) {
  auto* to = static_cast<char*>(work.destination);
  const auto* from = static_cast<const char*>(work.source);
  for (std::size_t at = 0; at < work.bytes; at += copy_piece_bytes) {
    std::memcpy(to + at, from + at, std::min(copy_piece_bytes, work.bytes - at));
  }
}

// The work of one stream, run in order by its own thread. Work numbered up to
// `released_` may run: all of it, unless work is held back for a test.
class stream_state {
 public:
  explicit stream_state(bool blocking) : blocking_(blocking), thread_([this] { run(); }) {}
  ~stream_state() { stop(); }
  stream_state(const stream_state&) = delete;
  stream_state& operator=(const stream_state&) = delete;

  bool blocking() const { return blocking_; }

  void enqueue(stream_work work) {
    std::lock_guard<std::mutex> lock(mutex_);
    work.number = issued_ + 1;
    queue_.push_back(std::move(work));  // first: numbers issued are numbers queued
    ++issued_;
    if (!holding.load(std::memory_order_relaxed)) released_ = issued_;
    changed_.notify_all();
  }

  sequence issued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return issued_;
  }

  // Lets the work up to `number` run and waits until it has.
  void finish(sequence number) {
    std::unique_lock<std::mutex> lock(mutex_);
    released_ = std::max(released_, number);
    changed_.notify_all();
    changed_.wait(lock, [&] { return completed_ >= number; });
  }

  void finish_all() { finish(issued()); }

  // Finishes the queued work and joins the thread; the numbers stay, for
  // the events recorded on the stream.
  void stop() {
    finish_all();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || (!queue_.empty() && queue_.front().number <= released_); });
      if (queue_.empty() || queue_.front().number > released_) return;  // stopping, with nothing left to run
      stream_work work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      if (work.awaited) {
        work.awaited->finish(work.awaited_number);
      } else {
        copy_in_pieces(work);
      }
      work.awaited.reset();
      lock.lock();
      completed_ = work.number;
      changed_.notify_all();
    }
  }

  const bool blocking_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<stream_work> queue_;
  sequence issued_ = 0;
  sequence released_ = 0;
  sequence completed_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace
}  // namespace cpu_cuda::detail

struct cpu_cuda_stream {
  std::shared_ptr<cpu_cuda::detail::stream_state> state;
};

// An event stands for the work its stream had been given when it was
// recorded; with no stream (never recorded, or recorded on the default
// stream) it has happened.
struct cpu_cuda_event {
  std::shared_ptr<cpu_cuda::detail::stream_state> stream;
  unsigned long long number = 0;
};

namespace cpu_cuda::detail {
namespace {

std::mutex handles_mutex;
std::set<cudaStream_t> live_streams;
std::set<cudaEvent_t> live_events;
// Read by every call on the default stream, launches among them: with no
// blocking stream there is nothing to wait for and no lock to take.
std::atomic<int> blocking_streams{0};

std::shared_ptr<stream_state> state_of(cudaStream_t stream) {
  std::lock_guard<std::mutex> lock(handles_mutex);
  return live_streams.count(stream) != 0 ? stream->state : nullptr;
}

bool is_event(cudaEvent_t event) {
  std::lock_guard<std::mutex> lock(handles_mutex);
  return live_events.count(event) != 0;
}

template <typename Select>
void finish_streams(const Select& select) {
  std::vector<std::shared_ptr<stream_state>> states;
  {
    std::lock_guard<std::mutex> lock(handles_mutex);
    for (cudaStream_t stream : live_streams) {
      if (select(*stream->state)) states.push_back(stream->state);
    }
  }
  for (const auto& state : states) state->finish_all();
}

void finish(const cpu_cuda_event& event) {
  if (event.stream) event.stream->finish(event.number);
}

}  // namespace

bool is_stream(cudaStream_t stream) { return state_of(stream) != nullptr; }

void enqueue_copy(cudaStream_t stream, void* destination, const void* source, std::size_t bytes) {
  stream_work work;
  work.destination = destination;
  work.source = source;
  work.bytes = bytes;
  stream->state->enqueue(std::move(work));
}

void finish_work_before(cudaStream_t stream) {
  if (stream == nullptr) {
    if (blocking_streams.load(std::memory_order_acquire) == 0) return;
    finish_streams([](const stream_state& state) { return state.blocking(); });
  } else if (const auto state = state_of(stream)) {
    state->finish_all();
  }
}

}  // namespace cpu_cuda::detail

using namespace cpu_cuda::detail;

cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags) {
  return without_exceptions([&]() -> cudaError_t {
    if (stream == nullptr) return record(cudaErrorInvalidValue);
    *stream = nullptr;
    if (const cudaError_t injected = injected_failure(call_kind::stream)) return record(injected);
    if (flags != cudaStreamDefault && flags != cudaStreamNonBlocking) return record(cudaErrorInvalidValue);
    auto created = std::make_unique<cpu_cuda_stream>();
    created->state = std::make_shared<stream_state>(flags == cudaStreamDefault);  // starts its thread
    std::lock_guard<std::mutex> lock(handles_mutex);
    live_streams.insert(created.get());
    if (created->state->blocking()) blocking_streams.fetch_add(1, std::memory_order_release);
    *stream = created.release();
    return cudaSuccess;
  });
}

cudaError_t cudaStreamCreate(cudaStream_t* stream) { return cudaStreamCreateWithFlags(stream, cudaStreamDefault); }

cudaError_t cudaStreamDestroy(cudaStream_t stream) {
  return without_exceptions([&]() -> cudaError_t {
    {
      std::lock_guard<std::mutex> lock(handles_mutex);
      if (live_streams.erase(stream) == 0) return record(cudaErrorInvalidResourceHandle);
    }
    stream->state->stop();
    if (stream->state->blocking()) blocking_streams.fetch_sub(1, std::memory_order_release);
    delete stream;
    return cudaSuccess;
  });
}

cudaError_t cudaStreamSynchronize(cudaStream_t stream) {
  return without_exceptions([&]() -> cudaError_t {
    if (const cudaError_t injected = injected_failure(call_kind::stream)) return record(injected);
    if (stream != nullptr && !is_stream(stream)) return record(cudaErrorInvalidResourceHandle);
    finish_work_before(stream);
    return cudaSuccess;
  });
}

cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int flags) {
  return without_exceptions([&]() -> cudaError_t {
    if (const cudaError_t injected = injected_failure(call_kind::stream)) return record(injected);
    if (flags != 0) return record(cudaErrorInvalidValue);
    if (!is_event(event)) return record(cudaErrorInvalidResourceHandle);
    if (stream == nullptr) {  // the default stream runs on the caller: wait here
      finish(*event);
      return cudaSuccess;
    }
    const auto state = state_of(stream);
    if (!state) return record(cudaErrorInvalidResourceHandle);
    if (!event->stream || event->stream == state) return cudaSuccess;  // nothing to wait for, or in order already
    stream_work work;
    work.awaited = event->stream;
    work.awaited_number = event->number;
    state->enqueue(std::move(work));
    return cudaSuccess;
  });
}

cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags) {
  return without_exceptions([&]() -> cudaError_t {
    if (event == nullptr) return record(cudaErrorInvalidValue);
    *event = nullptr;
    if (const cudaError_t injected = injected_failure(call_kind::event)) return record(injected);
    if ((flags & ~(cudaEventBlockingSync | cudaEventDisableTiming)) != 0) return record(cudaErrorInvalidValue);
    auto created = std::make_unique<cpu_cuda_event>();
    std::lock_guard<std::mutex> lock(handles_mutex);
    live_events.insert(created.get());
    *event = created.release();
    return cudaSuccess;
  });
}

cudaError_t cudaEventCreate(cudaEvent_t* event) { return cudaEventCreateWithFlags(event, cudaEventDefault); }

cudaError_t cudaEventDestroy(cudaEvent_t event) {
  return without_exceptions([&]() -> cudaError_t {
    {
      std::lock_guard<std::mutex> lock(handles_mutex);
      if (live_events.erase(event) == 0) return record(cudaErrorInvalidResourceHandle);
    }
    delete event;
    return cudaSuccess;
  });
}

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream) {
  return without_exceptions([&]() -> cudaError_t {
    if (const cudaError_t injected = injected_failure(call_kind::event)) return record(injected);
    if (!is_event(event)) return record(cudaErrorInvalidResourceHandle);
    if (stream == nullptr) {
      finish_work_before(nullptr);
      event->stream.reset();
      return cudaSuccess;
    }
    const auto state = state_of(stream);
    if (!state) return record(cudaErrorInvalidResourceHandle);
    event->number = state->issued();
    event->stream = state;
    return cudaSuccess;
  });
}

cudaError_t cudaEventSynchronize(cudaEvent_t event) {
  return without_exceptions([&]() -> cudaError_t {
    if (const cudaError_t injected = injected_failure(call_kind::event)) return record(injected);
    if (!is_event(event)) return record(cudaErrorInvalidResourceHandle);
    finish(*event);
    return cudaSuccess;
  });
}

cudaError_t cudaDeviceSynchronize() {
  return without_exceptions([&]() -> cudaError_t {
    finish_streams([](const stream_state&) { return true; });
    return cudaSuccess;
  });
}

namespace cpu_cuda::testing {

void hold_async_work(bool hold) {
  holding.store(hold, std::memory_order_relaxed);
  if (!hold) cudaDeviceSynchronize();
}

int live_streams() {
  std::lock_guard<std::mutex> lock(handles_mutex);
  return static_cast<int>(cpu_cuda::detail::live_streams.size());
}

int live_events() {
  std::lock_guard<std::mutex> lock(handles_mutex);
  return static_cast<int>(cpu_cuda::detail::live_events.size());
}

}  // namespace cpu_cuda::testing
