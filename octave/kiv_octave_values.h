// Octave values described for the shared decoders, Octave errors for their
// refusals, and result buffers that become Octave arrays without a copy.
#pragma once

#include <octave/oct.h>

#include <cstddef>
#include <memory>
#include <string>

#include "kiv_front_args.h"

// The decoder reads the data of an argument while the call runs; values
// that Octave converts (ranges, for one) live here until then.
struct kiv_octave_described {
  kiv_front_value value;
  std::string class_name;
  std::string text;  // of a char value
  double scalar = 0;  // of a real double scalar
  std::shared_ptr<void> kept;
};

// Describes args(index), or leaves `described` as no value past the end.
void kiv_octave_describe(const octave_value_list& args, int index, kiv_octave_described& described);
void kiv_octave_describe(const octave_value& argument, kiv_octave_described& described);

// Raises the refusal as an Octave error `<function>:<mnemonic>`.
[[noreturn]] void kiv_octave_raise(const char* function, const kiv_front_refusal& refusal);

// Octave's interrupt (Ctrl-C) as a draw's stop: octave_quit () runs on
// Octave's own thread between pieces of the draw, and what it throws is
// kept, to be thrown again once the draw has returned (raise_failure).
class kiv_octave_interrupt {
 public:
  kiv_front_stop stop() { return interrupt_.stop(); }
  // Throws what octave_quit () threw, or raises the refusal.
  [[noreturn]] void raise_failure(const char* function, const kiv_front_refusal& refusal) const;

 private:
  kiv_front_interrupt interrupt_{[] { octave_quit(); }};
};

// An Array built over a buffer frees it with its own allocator, so the
// buffer comes from the same one: the default of Array's allocator
// parameter, std::allocator up to Octave 10, std::pmr::polymorphic_allocator
// from Octave 11 on (where the C++ library has it).
template <typename A>
struct kiv_octave_array_allocator;
template <typename T, typename Alloc>
struct kiv_octave_array_allocator<Array<T, Alloc>> {
  using type = Alloc;
};
template <typename T>
using kiv_octave_allocator = typename kiv_octave_array_allocator<Array<T>>::type;

template <typename T>
struct kiv_octave_buffer_release {
  std::size_t count;
  void operator()(T* buffer) const { kiv_octave_allocator<T>().deallocate(buffer, count); }
};

// A result buffer of `count` elements, not zeroed: the kernels write every
// element, and the threads that fill the pages are the first to touch them.
// Raises `<function>:outOfMemory` when there is no room.
template <typename T>
std::unique_ptr<T, kiv_octave_buffer_release<T>> kiv_octave_result_buffer(const char* function, std::size_t count) {
  std::unique_ptr<T, kiv_octave_buffer_release<T>> buffer(nullptr, kiv_octave_buffer_release<T>{count});
  try {
    buffer.reset(kiv_octave_allocator<T>().allocate(count));
  } catch (const std::bad_alloc&) {
    kiv_octave_raise(function, {"outOfMemory", kiv_front_out_of_memory_message(count * sizeof(T), "for the result")});
  }
  return buffer;
}
