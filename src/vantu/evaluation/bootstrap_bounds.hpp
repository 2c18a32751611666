#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vantu {

inline constexpr double defaultConfidenceLevel = 0.95;

// Raised for an empty sequence of bootstrap values, which has no bounds.
class NoBootstrapValues : public std::invalid_argument {
 public:
  NoBootstrapValues();
};

// The number of values cut off at each end of n >= 1 sorted values at the confidence
// `level`: k = floor(((1 − level) + 0.0001) · n / 2), one less when 2k reaches n. For a
// level outside 0.0 to 1.0 the count is kept within 0 to n − 1.
std::size_t confidenceCutCount(double level, std::size_t n);

// The percentile bounds (lower, upper) of bootstrap values at the confidence `level`:
// the values at positions k and n − 1 − k after a stable ascending sort by `less`.
// Throws NoBootstrapValues for an empty sequence.
template <typename T, typename Less>
std::pair<T, T> confidenceBounds(Less less, double level, std::vector<T> values) {
  if (values.empty()) throw NoBootstrapValues();
  std::stable_sort(values.begin(), values.end(), less);
  const std::size_t k = confidenceCutCount(level, values.size());
  return {values[k], values[values.size() - 1 - k]};
}

// The same for doubles in numeric order; values that are not a number sort last.
std::pair<double, double> confidenceBounds(double level, std::vector<double> values);

}  // namespace vantu
