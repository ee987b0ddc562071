// The native half of the class Kiv_stream, shared by its native function
// and its native methods: every operation that reads or moves a stream's
// words, and its draws, filled in place from all cores.
#pragma once

#include <octave/oct.h>

// The operations of kiv_stream_args.h: args(0) names one, the rest are its
// inputs. Refusals raise Octave errors `Kiv_stream:<mnemonic>`.
octave_value_list kiv_octave_stream(const octave_value_list& args, int nargout);

// The same for the operation named `operation`, whose inputs are `count`
// values.
octave_value_list kiv_octave_stream(const char* operation, const octave_value* const* inputs, int count, int nargout);

