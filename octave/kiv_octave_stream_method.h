// A stream's draw as a native method of its class (@Kiv_stream/rand.oct and
// the others), in place of the method of the same name written in the
// class's language: the object's words are read and its place written back
// from here, so that a draw runs no code of the interpreter's.
#pragma once

#include <octave/oct.h>

// `method` ("rand", "randn", "randi" or "randperm") of the stream args(0)
// with the inputs that follow it.
octave_value_list kiv_octave_stream_method(const char* method, const octave_value_list& args, int nargout);
