// kiv_front_only (m, n, seed1, seed2, offset): everything a call of the
// native Octave functions does except the fill (decoding, allocating the
// result, handing it to Octave), to show what a call costs outside the
// engine: it is linked with an engine that fills nothing. Its values are
// whatever the memory held.
#include "kiv_engine.h"
#include "kiv_octave_function.h"

DEFUN_DLD(kiv_front_only, args, nargout, "kiv_front_only (m, n, seed1, seed2, offset): a call without the fill") {
  return kiv_octave_function<double>("kiv_front_only", KIV_ENGINE_UNIFORM, false, args, nargout);
}
