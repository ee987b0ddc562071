// Requests as the fronts' decoder makes them.
#pragma once

#include <array>

#include "kiv_front_args.h"

inline kiv_front_request request_for(int m, int n, std::array<unsigned int, 3> seed1, std::array<unsigned int, 3> seed2,
                                     unsigned long long offset) {
  kiv_front_request request;
  request.m = m;
  request.n = n;
  request.np = m * n / 16384;
  for (int k = 0; k < 3; ++k) {
    request.seed1[k] = seed1[k];
    request.seed2[k] = seed2[k];
  }
  request.offset = offset;
  return request;
}
