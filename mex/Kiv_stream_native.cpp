// The native half of the class Kiv_stream as a MEX function: every
// operation that reads or moves a stream's words, and its draws.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kiv_mex_values.h"
#include "kiv_stream_args.h"
#include "kiv_stream_run.h"

namespace {

// Passed to kiv_mex_raise both for refused arguments and for failed draws.
const char function[] = "Kiv_stream";

mxArray* uint64_row(const kiv_stream_row& row) {
  mxArray* values = mxCreateNumericMatrix(1, static_cast<mwSize>(row.count), mxUINT64_CLASS, mxREAL);
  auto* data = static_cast<std::uint64_t*>(mxGetData(values));
  for (int k = 0; k < row.count; ++k) data[k] = row.words[k];
  return values;
}

// Must agree case by case with the switch in draw_integers, which picks the C++ type used to write
// the array created from this class. For int16_class that is mxINT16_CLASS here and std::int16_t
// there; a wider type there would write past the end of the data. Values without a case become
// double in both.
mxClassID class_id(kiv_front_class value_class) {
  using c = kiv_front_class;
  switch (value_class) {
    case c::single_class: return mxSINGLE_CLASS;
    case c::int8_class: return mxINT8_CLASS;
    case c::uint8_class: return mxUINT8_CLASS;
    case c::int16_class: return mxINT16_CLASS;
    case c::uint16_class: return mxUINT16_CLASS;
    case c::int32_class: return mxINT32_CLASS;
    case c::uint32_class: return mxUINT32_CLASS;
    case c::int64_class: return mxINT64_CLASS;
    case c::uint64_class: return mxUINT64_CLASS;
    default: return mxDOUBLE_CLASS;
  }
}

// The result, not zeroed: every element is written. mxCreate* does not
// return when there is no room: it throws in Octave, which is taken here as
// no room, and ends the call in MATLAB, where the class's .m method turns
// the host's error into Kiv_stream:outOfMemory.
void* allocate(void* context, const kiv_stream_draw& draw) {
  std::vector<mwSize> dims(draw.dims.begin(), draw.dims.end());
  auto& result = *static_cast<mxArray**>(context);
  try {
    result = mxCreateUninitNumericArray(dims.size(), dims.data(), class_id(draw.result_class), mxREAL);
  } catch (...) {
    return nullptr;  // refused by the runner
  }
  return mxGetData(result);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  kiv_mex_release_kept_at_clear();
  std::vector<double> scalars(static_cast<std::size_t>(nrhs));
  std::vector<std::string> texts(static_cast<std::size_t>(nrhs));  // sized once: the values point into them
  std::vector<kiv_front_value> values(static_cast<std::size_t>(nrhs));
  for (int k = 0; k < nrhs; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    values[i] = kiv_mex_describe(nrhs, prhs, k, scalars[i], &texts[i]);
  }
  mxArray* result = nullptr;
  kiv_front_interrupt interrupt(kiv_mex_ask_interrupt);
  const kiv_stream_outcome outcome =
      kiv_stream_run(kiv_stream_decode(nrhs, nlhs, values.data()), {nullptr, &allocate, &result}, interrupt.stop());
  if (outcome.refusal.mnemonic != nullptr) {
    if (result != nullptr) mxDestroyArray(result);
    interrupt.rethrow();  // Octave's interrupt: nothing is returned, so the stream stays
    kiv_mex_raise(function, outcome.refusal);
    return;
  }
  // Output 0 is always set (a host's `ans`), the others as asked for.
  const int drawn = outcome.drawn ? 1 : 0;
  if (outcome.drawn) plhs[0] = result;
  for (int k = 0; k < outcome.rows && drawn + k < std::max(nlhs, 1); ++k) plhs[drawn + k] = uint64_row(outcome.row[k]);
}
