// The five arguments of Kiv_uniform_double, Kiv_normal_double and their
// single-precision siblings, decoded once for every front (MEX and Octave),
// and the generation sequence behind them. Plain C++ on raw element data and
// device calls: a front only describes its values (class, shape, data), so
// all of this is tested and fuzzed without a MATLAB or Octave host.
#pragma once

#include <cstddef>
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

template <typename T>
using kiv_front_launch = void (*)(int nb, int nt, int np, T* d_P);

// Fills `result` with the m*n values of the request: seeds, launches, and
// brings the values back. Returns a refusal with a null mnemonic on success,
// `outOfMemory` when the device buffer cannot be had, `device` when the
// device fails; nothing is left allocated either way.
//
// Through a device buffer: on a discrete device the kept buffer, one launch
// and a copy in chunks (kiv_front_host_copy.h); elsewhere one allocation, one
// launch, one copy into `result`, one release.
template <typename T>
kiv_front_refusal kiv_front_generate_through_buffer(const kiv_front_request& request, kiv_front_launch<T> launch,
                                                    T* result);
// In place where the device works in host memory (an integrated device, as
// the CPU stand-in is): `result` is mapped for the device and the kernel
// writes straight into it, so its pages are first touched by the threads
// that fill them. Elsewhere, through a device buffer as above.
template <typename T>
kiv_front_refusal kiv_front_generate_in_place(const kiv_front_request& request, kiv_front_launch<T> launch,
                                              T* result);

// One staged launch (nt == 1) from a seeding: nb * np values, element i of
// them holding position offset + i, written from element `first` on.
struct kiv_front_staged_launch {
  unsigned int seed1[3] = {0, 0, 0};
  unsigned int seed2[3] = {0, 0, 0};
  unsigned long long offset = 0;  // below 2^63
  int nb = 0;
  int np = 0;
  std::size_t first = 0;
};

// Whether launches write straight into host memory (the CPU stand-in, an
// integrated device) rather than through a device buffer.
bool kiv_front_device_works_in_host_memory();

// Runs the launches into `result`, `elements` values that they fill between
// them: in place where the device works in host memory, otherwise through a
// device buffer as kiv_front_generate_through_buffer does. The same refusals
// as above.
template <typename T>
kiv_front_refusal kiv_front_generate_staged(const kiv_front_staged_launch* launches, int launch_count,
                                            std::size_t elements, kiv_front_launch<T> launch, T* result);

std::string kiv_front_out_of_memory_message(std::size_t bytes, const char* what);
