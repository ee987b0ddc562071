// The five arguments of Kiv_uniform_double, Kiv_normal_double and their
// single-precision siblings, decoded once for every front (MEX and Octave),
// and the plan they give the engine. Plain C++ on raw element data: a front
// only describes its values (class, shape, data), so all of this is tested
// and fuzzed without a MATLAB or Octave host.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

#include "kiv_front_values.h"

struct kiv_front_arguments {
  int inputs = 0;
  int outputs = 0;
  kiv_front_value m, n, seed1, seed2, offset;  // meaningful only below `inputs`
};

struct kiv_front_request {
  int m = 0;
  int n = 0;
  int np = 0;  // numbers per thread: m*n / (256 blocks * 64 threads)
  unsigned int seed1[3] = {0, 0, 0};
  unsigned int seed2[3] = {0, 0, 0};
  unsigned long long offset = 0;
};

// A refusal or failure: the identifier's mnemonic (`<function>:<mnemonic>`)
// and the message. An empty mnemonic means none.
struct kiv_front_refusal {
  const char* mnemonic = nullptr;
  std::string message;
};

struct kiv_front_decoded {
  bool accepted = false;
  kiv_front_request request;
  kiv_front_refusal refusal;
};

constexpr int kiv_front_blocks = 256;
constexpr int kiv_front_threads = 64;
constexpr long long kiv_front_numbers_per_launch_step = 1LL * kiv_front_blocks * kiv_front_threads;  // 16384
constexpr int kiv_front_input_count = 5;
extern const char kiv_front_size_rule_message[];  // "m*n need to be a multiple of 64*256"
// The refusal of a size that breaks the rule: the rule, then the nearest n
// that keep it for this m, and where any size can be had.
std::string kiv_front_size_rule_refusal(int m, int n);

// With an odd count per thread, the normal functions' threads each end on a
// sine member whose angle position is the next thread's first position, so
// neighbouring values are not independent. The values are kept as they are;
// the fronts warn once, under `<function>:sharedPositions`.
inline bool kiv_front_shares_positions(const kiv_front_request& request) { return request.np % 2 != 0; }
extern const char kiv_front_shared_positions_mnemonic[];  // "sharedPositions"
std::string kiv_front_shared_positions_message(const char* function, const kiv_front_request& request);

// Messages do not name the function: the host puts its name in front.
kiv_front_decoded kiv_front_decode(const kiv_front_arguments& arguments);

// Asked on the calling thread between pieces of a draw whether to stop (a
// host's interrupt, Ctrl-C); a null `requested` asks nothing. A draw that
// stops is refused under `interrupted`.
struct kiv_front_stop {
  int (*requested)(void* context) = nullptr;
  void* context = nullptr;
};

// A host's interrupt as a draw's stop: `ask` runs on the calling thread
// between pieces of the draw and throws to stop it (as Octave's
// octave_quit () does). Nothing may cross the engine, so what it throws is
// kept, to be thrown again by rethrow () once the draw has returned. A null
// `ask` never stops.
class kiv_front_interrupt {
 public:
  explicit kiv_front_interrupt(void (*ask)()) : ask_(ask) {}
  kiv_front_stop stop() { return {ask_ != nullptr ? &requested : nullptr, this}; }
  // Throws what `ask` threw, if it threw.
  void rethrow() const {
    if (caught_) std::rethrow_exception(caught_);
  }

 private:
  static int requested(void* self);
  void (*ask_)();
  std::exception_ptr caught_;
};

// Fills `result` with the m*n values of the request, of `distribution`
// (kiv_engine.h) in T's precision, through the process's one engine. Returns
// a refusal with a null mnemonic on success, otherwise the engine's failure
// (kiv_front_engine_refusal); nothing is left allocated either way.
template <typename T>
kiv_front_refusal kiv_front_generate(const kiv_front_request& request, int distribution, T* result,
                                     const kiv_front_stop& stop = {});

// An engine's status as a refusal: `outOfMemory`, `device`, `setting` (a
// malformed setting of the environment), `interrupted`; null when done.
struct kiv_engine_status;
kiv_front_refusal kiv_front_engine_refusal(const kiv_engine_status& status);

std::string kiv_front_out_of_memory_message(std::size_t bytes, const char* what);
