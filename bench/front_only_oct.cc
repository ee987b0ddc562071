// kiv_front_only (m, n, seed1, seed2, offset): everything a call of the
// native Octave functions does except the launch (decoding, seeding,
// allocating and mapping the result, handing it to Octave), to show what a
// call costs outside the kernels. Its values are whatever the memory held.
#include "kiv_octave_function.h"

namespace {
void no_launch(int, int, int, double*) {}
}  // namespace

DEFUN_DLD(kiv_front_only, args, nargout, "kiv_front_only (m, n, seed1, seed2, offset): a call without the launch") {
  return kiv_octave_function<double>("kiv_front_only", no_launch, false, args, nargout);
}
