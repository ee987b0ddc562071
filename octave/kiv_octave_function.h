// The body of every DEFUN_DLD function: describes the Octave values to the
// shared decoder and generates straight into the memory of the result.
#pragma once

#include <octave/oct.h>

#include "kiv_front_args.h"

// `pairs`: the values come in Box-Muller pairs, whose odd counts per thread
// are warned of once.
template <typename T>
octave_value_list kiv_octave_function(const char* function, int distribution, bool pairs,
                                      const octave_value_list& args, int nargout);
