#include "kiv_octave_stream_method.h"

#include <octave/cdef-class.h>
#include <octave/cdef-object.h>
#include <octave/interpreter.h>
#include <octave/ov-classdef.h>

#include "kiv_octave_stream.h"
#include "kiv_stream.h"

namespace {

// The object's one row, as the class names it: its stream's words, then its
// place (the substream and the position).
const char words_property[] = "Words";

}  // namespace

octave_value_list kiv_octave_stream_method(octave::interpreter& interpreter, const char* method,
                                           const octave_value_list& args, int) {
  // Octave calls a class's method when any input is of the class:
  // rand (3, s) comes here too, and is refused. (A stream is told by its
  // row, which the decoder checks, rather than by its class's name, which
  // costs a lookup of its own.)
  octave::cdef_object stream;
  octave_value words;
  if (args.length() > 0 && args(0).is_classdef_object()) {
    stream = args(0).classdef_object_value()->get_object();
    if (!stream.is_array() && !stream.is_meta_object()) {
      try {
        words = stream.get(words_property);
      } catch (const octave::execution_exception&) {  // an object of another class: no such property
        interpreter.recover_from_exception();
      }
    }
  }
  if (!words.is_defined()) {
    const octave_value name(method);
    const octave_value* named = &name;
    return kiv_octave_stream("misplaced", &named, 1, 0);
  }
  const octave_value_list drawn = kiv_octave_stream_draw(method, words, args, 2);
  // The decoder took the row as a stream's: 16 uint64 words.
  uint64NDArray moved = words.uint64_array_value();
  const uint64NDArray place = drawn(1).uint64_array_value();
  for (int k = 0; k < kiv_stream_place_words; ++k) moved(kiv_stream_stream_words + k) = place(k);
  stream.put(words_property, octave_value(moved));
  return ovl(drawn(0));
}
