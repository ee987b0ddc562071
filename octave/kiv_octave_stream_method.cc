#include "kiv_octave_stream_method.h"

#include <octave/cdef-class.h>
#include <octave/cdef-object.h>
#include <octave/ov-classdef.h>

#include "kiv_octave_stream.h"

namespace {

const char class_name[] = "Kiv_stream";
// The object's two rows, as the class names them.
const char words_property[] = "Words";
const char place_property[] = "Place";

}  // namespace

octave_value_list kiv_octave_stream_method(const char* method, const octave_value_list& args, int) {
  // Octave calls a class's method when any input is of the class:
  // rand (3, s) comes here too, and is refused.
  const int inputs = args.length();
  if (inputs == 0 || !args(0).is_classdef_object() || args(0).class_name() != class_name) {
    return kiv_octave_stream(ovl("misplaced", method), 0);
  }
  octave::cdef_object stream = args(0).classdef_object_value()->get_object();
  octave_value_list call(inputs + 2, octave_value());
  call(0) = method;
  call(1) = stream.get(words_property);
  call(2) = stream.get(place_property);
  for (int k = 1; k < inputs; ++k) call(k + 2) = args(k);
  const octave_value_list drawn = kiv_octave_stream(call, 2);
  stream.put(place_property, drawn(1));
  return ovl(drawn(0));
}
