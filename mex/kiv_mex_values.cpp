/*
 * Translates between the MEX host and the shared front: arguments become plain kiv_front_value
 * descriptions for the decoders, and refusals become host errors. A description owns nothing. It
 * points into the mxArray, or into the scalar and text storage its caller supplies, so these have
 * to outlive decoding and the draw.
 */
#include "kiv_mex_values.h"

#include "kiv_engine.h"

#if defined(HAVE_OCTAVE)  // defined by Octave's mex.h
#include <octave/quit.h>
void (*const kiv_mex_ask_interrupt)() = [] { octave_quit(); };
#else
void (*const kiv_mex_ask_interrupt)() = nullptr;
#endif

namespace {

kiv_front_class class_of(mxClassID id) {
  switch (id) {
    case mxDOUBLE_CLASS: return kiv_front_class::double_class;
    case mxSINGLE_CLASS: return kiv_front_class::single_class;
    case mxINT8_CLASS: return kiv_front_class::int8_class;
    case mxUINT8_CLASS: return kiv_front_class::uint8_class;
    case mxINT16_CLASS: return kiv_front_class::int16_class;
    case mxUINT16_CLASS: return kiv_front_class::uint16_class;
    case mxINT32_CLASS: return kiv_front_class::int32_class;
    case mxUINT32_CLASS: return kiv_front_class::uint32_class;
    case mxINT64_CLASS: return kiv_front_class::int64_class;
    case mxUINT64_CLASS: return kiv_front_class::uint64_class;
    case mxLOGICAL_CLASS: return kiv_front_class::logical_class;
    case mxCHAR_CLASS: return kiv_front_class::char_class;
    default: return kiv_front_class::other_class;
  }
}

}  // namespace

kiv_front_value kiv_mex_describe(int nrhs, const mxArray* prhs[], int index, double& scalar, std::string* text) {
  kiv_front_value value;
  // An argument that was not passed keeps the default description, so a caller may describe a
  // fixed set of slots and leave the count to the decoder.
  if (index >= nrhs) return value;
  const mxArray* argument = prhs[index];
  value.value_class = class_of(mxGetClassID(argument));
  value.class_name = mxGetClassName(argument);
  value.complex = mxIsComplex(argument);
  value.sparse = mxIsSparse(argument);
  value.count = mxGetNumberOfElements(argument);
  // Complex or sparse input leaves data null while its class, flags and count are still filled in,
  // which lets the decoder name what it refuses.
  if (mxIsNumeric(argument) && !value.complex && !value.sparse) value.data = mxGetData(argument);
  if (value.data != nullptr && value.value_class == kiv_front_class::double_class && value.count == 1) {
    scalar = mxGetScalar(argument);
    value.data = &scalar;
  }
  if (text != nullptr && value.value_class == kiv_front_class::char_class) {
    char* characters = mxArrayToString(argument);
    *text = characters != nullptr ? characters : "";
    mxFree(characters);
    value.data = text->data();
    // The count becomes the length of the converted string, replacing the mxArray's element count,
    // so it matches the new data pointer.
    value.count = text->size();
  }
  return value;
}

void kiv_mex_raise(const char* function, const kiv_front_refusal& refusal) {
  const std::string identifier = std::string(function) + ":" + refusal.mnemonic;
  // The message goes through "%s" so that a percent sign in it is not read as a format.
  mexErrMsgIdAndTxt(identifier.c_str(), "%s", refusal.message.c_str());
}

void kiv_mex_release_kept_at_clear() {
  // The static's initializer runs at the first call only; a failed registration is not tried
  // again.
  static const bool registered = mexAtExit(&kiv_engine_release) == 0;
  static_cast<void>(registered);
}
