// The native half of the class Kiv_stream, for the methods written in the
// class's own language.
#include "kiv_octave_stream.h"

DEFUN_DLD(Kiv_stream_native, args, nargout,
          "-*- texinfo -*-\n@deftypefn {} {} Kiv_stream_native (@dots{})\n"
          "The native half of the class @code{Kiv_stream}; call its methods instead.\n@end deftypefn") {
  return kiv_octave_stream(args, nargout);
}
