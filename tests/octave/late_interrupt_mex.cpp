// A stand-in for the stream class's native half (stand_in_stream_class.m):
// "create" gives a stream at position 5 of substream 1; a draw returns 42
// and position 9 with SIGINT pending, sent as it ends, as when Ctrl-C comes
// during a draw's last piece, too late for the draw to see.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "mex.h"

namespace {

mxArray* place(std::uint64_t position) {
  mxArray* row = mxCreateNumericMatrix(1, 2, mxUINT64_CLASS, mxREAL);
  auto* words = static_cast<std::uint64_t*>(mxGetData(row));
  words[0] = 1;
  words[1] = position;
  return row;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static_cast<void>(nlhs);
  char operation[16] = "";
  if (nrhs > 0) mxGetString(prhs[0], operation, sizeof operation);
  if (std::strcmp(operation, "create") == 0) {
    plhs[0] = mxCreateNumericMatrix(1, 14, mxUINT64_CLASS, mxREAL);
    plhs[1] = place(5);
    return;
  }
  kill(getpid(), SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // for the host to see it
  plhs[0] = mxCreateDoubleScalar(42);
  plhs[1] = place(9);
}
