// What a run of single-slice calls returned, summed `merge` calls at a
// time: what the same slices return when each `merge` of them run as one
// call (a core's multi-slice set-info code).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kit_test {

template <class T>
std::vector<T> merged_sums(const std::vector<T>& ran, int merge) {
  std::vector<T> out;
  const size_t step = static_cast<size_t>(merge);
  for (size_t i = 0; i < ran.size(); i += step) {
    T sum = 0;
    for (size_t j = i; j < std::min(ran.size(), i + step); ++j) sum += ran[j];
    out.push_back(sum);
  }
  return out;
}

}  // namespace kit_test
