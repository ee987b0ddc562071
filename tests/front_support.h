// Requests as the fronts' decoder makes them, and values as the fronts describe them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kiv_front_args.h"

// Builds what the tests pass in: requests that are already decoded, and argument descriptions that
// own the elements they point to. The argument helpers put their elements on the heap under shared
// ownership and store a raw pointer to them in the description, so an argument must outlive the
// use of its value. Nothing is validated here, which lets tests describe arguments that a decoder
// should refuse.
inline kiv_front_request request_for(int m, int n, std::array<unsigned int, 3> seed1, std::array<unsigned int, 3> seed2,
                                     unsigned long long offset) {
  kiv_front_request request;
  request.m = m;
  request.n = n;
  // The product is taken in int, so m * n must not exceed INT_MAX, and it should be a multiple of
  // 16384 because a remainder is dropped. For example, 16384 x 400 gives 400 and 128 x 128 gives
  // 1.
  request.np = m * n / 16384;
  for (int k = 0; k < 3; ++k) {
    request.seed1[k] = seed1[k];
    request.seed2[k] = seed2[k];
  }
  request.offset = offset;
  return request;
}

// An argument of a numeric class with these elements; keeps its data alive.
struct argument {
  // The type is erased, but shared_ptr<void> still destroys the original vector or string. Copies
  // of an argument share the elements, so value.data stays valid in each of them.
  std::shared_ptr<void> data;
  kiv_front_value value;
};

template <typename E>
inline argument numeric(kiv_front_class value_class, std::vector<E> elements) {
  auto kept = std::make_shared<std::vector<E>>(std::move(elements));
  argument a;
  a.value.value_class = value_class;
  a.value.class_name = "numeric";
  a.value.count = kept->size();
  a.value.data = kept->empty() ? nullptr : kept->data();
  a.data = kept;
  return a;
}

inline argument doubles(std::vector<double> elements) { return numeric(kiv_front_class::double_class, std::move(elements)); }
inline argument d(double value) { return doubles({value}); }

// The count is 3 although the data is null, so a decoder that reads elements before checking the
// class and flags dereferences null.
inline argument without_data(kiv_front_class value_class, const char* name, bool complex = false, bool sparse = false) {
  argument a;
  a.value = {value_class, name, complex, sparse, 3, nullptr};
  return a;
}

// A char value with this text.
inline argument text(const std::string& characters) {
  // Unlike an empty numeric argument, an empty text has a non-null data pointer with a count of 0.
  auto kept = std::make_shared<std::string>(characters);
  argument a;
  a.value.value_class = kiv_front_class::char_class;
  a.value.class_name = "char";
  a.value.count = kept->size();
  a.value.data = kept->data();
  a.data = kept;
  return a;
}
