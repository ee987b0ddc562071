// Plans for the engine's tests: the seeds [1 2 3] and [4 5 6], and the
// fields a layout reads.
#pragma once

#include <cstring>

#include "kiv_engine.h"

inline kiv_engine_plan plan_for(int layout, int distribution, int element, unsigned long long offset) {
  kiv_engine_plan plan{};
  const unsigned int seed1[3] = {1, 2, 3}, seed2[3] = {4, 5, 6};
  std::memcpy(plan.seed1, seed1, sizeof seed1);
  std::memcpy(plan.seed2, seed2, sizeof seed2);
  plan.offset = offset;
  plan.layout = layout;
  plan.distribution = distribution;
  plan.element = element;
  return plan;
}

// The five-argument functions' shape: 256 blocks of 64 threads.
inline kiv_engine_plan direct_plan(int distribution, int element, unsigned long long offset, int np) {
  kiv_engine_plan plan = plan_for(KIV_ENGINE_DIRECT, distribution, element, offset);
  plan.nb = 256;
  plan.nt = 64;
  plan.np = np;
  return plan;
}

inline kiv_engine_plan sequence_plan(int distribution, unsigned long long offset, unsigned long long count) {
  kiv_engine_plan plan = plan_for(KIV_ENGINE_SEQUENCE, distribution, KIV_ENGINE_DOUBLE, offset);
  plan.count = count;
  return plan;
}
