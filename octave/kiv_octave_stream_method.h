// A stream's draw as a native method of its class (@Kiv_stream/rand.oct and
// the others), in place of the method of the same name written in the
// class's language: the object's words are read and its place written back
// from here, so that a draw runs no code of the interpreter's.
#pragma once

#include <octave/oct.h>

#include <octave/oct-shlib.h>
#include <octave/ov-builtin.h>

// `method` ("rand", "randn", "randi" or "randperm") of the stream args(0)
// with the inputs that follow it.
octave_value_list kiv_octave_stream_method(const char* method, const octave_value_list& args, int nargout);

// The method's function object, as the class keeps it: a built-in function
// of the interpreter over `body` rather than DEFUN_DLD's loaded function.
// The class's methods go with the class, and the class with its last stream,
// which may outlive the interpreter (a handle kept in another package's
// static object, destroyed after Octave's main has returned); a loaded
// function's destructor then asks the interpreter's loader, already gone, to
// unload its file (SIGSEGV at exit). A built-in's destructor is the
// interpreter's own code and needs neither the loader nor this file, which
// Octave's loader keeps loaded, once opened, until the interpreter ends.
octave_function* kiv_octave_stream_method_function(octave_builtin::fcn body, const char* method, const char* help,
                                                   const octave::dynamic_library& file, bool relative);
