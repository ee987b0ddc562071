// mxArrays described for the shared decoders, MEX errors for their
// refusals, and the release of what the front keeps between calls.
#pragma once

#include <string>

#include "mex.h"

#include "kiv_front_args.h"

// `scalar` holds the value of a one-element double: Octave keeps integer
// literals such as 776627963145224192 in a form of its own whose data is not
// a double, while mxGetScalar always gives the double. `text` holds the
// characters of a char value. Both must outlive the description.
kiv_front_value kiv_mex_describe(int nrhs, const mxArray* prhs[], int index, double& scalar, std::string* text = nullptr);

// The host's interrupt (Ctrl-C), for a kiv_front_interrupt between pieces
// of a draw: in Octave, octave_quit (), which throws to stop the draw; null
// in MATLAB, which gives a MEX file no documented way to see an interrupt,
// so that a draw there runs to its end.
extern void (*const kiv_mex_ask_interrupt)();

// Raises the refusal as a MATLAB error `<function>:<mnemonic>`; does not return.
void kiv_mex_raise(const char* function, const kiv_front_refusal& refusal);

// Has the buffers that the engine keeps between calls (kiv_engine.h)
// released when MATLAB clears the function or exits: called by every MEX
// function before its work, it registers the release once.
void kiv_mex_release_kept_at_clear();
