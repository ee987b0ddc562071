#include "kiv_octave_stream_method.h"

#include <vector>

#include <octave/cdef-class.h>
#include <octave/cdef-object.h>
#include <octave/defun-int.h>
#include <octave/ov-classdef.h>

#include "kiv_octave_stream.h"

namespace {

// The object's two rows, as the class names them.
const char words_property[] = "Words";
const char place_property[] = "Place";

}  // namespace

octave_value_list kiv_octave_stream_method(const char* method, const octave_value_list& args, int) {
  // Octave calls a class's method when an input after the first is of the
  // class and the first is no object: rand (3, s) comes here too, and is
  // refused. (A stream is told by its rows, which the decoder checks, rather
  // than by its class's name, which costs a lookup of its own.)
  octave::cdef_object stream;
  octave_value words;
  octave_value place;
  if (args.length() > 0 && args(0).is_classdef_object()) {
    stream = args(0).classdef_object_value()->get_object();
    words = stream.get(words_property);
    place = stream.get(place_property);
  }
  if (!words.is_defined() || !place.is_defined()) {
    const octave_value name(method);
    const octave_value* named = &name;
    return kiv_octave_stream("misplaced", &named, 1, 0);
  }
  // The rows, then the method's inputs after the stream.
  std::vector<const octave_value*> call = {&words, &place};
  for (int k = 1; k < args.length(); ++k) call.push_back(&args(k));
  const octave_value_list drawn = kiv_octave_stream(method, call.data(), static_cast<int>(call.size()), 2);
  stream.put(place_property, drawn(1));
  return ovl(drawn(0));
}

octave_function* kiv_octave_stream_method_function(octave_builtin::fcn body, const char* method, const char* help,
                                                   const octave::dynamic_library& file, bool relative) {
  check_version(OCTAVE_API_VERSION, method);
  octave_function* function = new octave_builtin(body, method, file.file_name(), help);
  if (relative) function->mark_relative();
  return function;
}
