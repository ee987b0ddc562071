// An engine that fills nothing, for kiv_front_only: a front's call with
// everything but the values.
#include "kiv_engine.h"

int kiv_engine_fill(const kiv_engine_plan*, void*, kiv_engine_status* status) {
  status->code = KIV_ENGINE_DONE;
  status->text[0] = '\0';
  return KIV_ENGINE_DONE;
}

void kiv_engine_release() {}

kiv_engine_kept kiv_engine_kept_now() { return {}; }
