/*
 * Ranks numbers by sorting index-value pairs, then walks the sorted list one run of ties at a time
 * and writes the shared rank back at the original indices. The sort order and the tie test must
 * agree on NaNs and signed zeros, or equal values would not form one run. The other functions are
 * a plain copy and single-pass scans whose comparisons settle ties and NaNs.
 */
#include "vantu/metrics/ranking.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace vantu {
namespace {

// Ascending numeric order with every NaN after all numbers: a strict weak ordering in
// which -0.0 and 0.0 are equivalent and so are all NaNs.
bool ranksBefore(double a, double b) {
  // Testing a first makes two NaNs compare false both ways; a bare < would break the ordering
  // std::sort requires.
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

bool tied(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

std::vector<double> fractionalRanks(std::span<const double> values) {
  std::vector<std::pair<std::size_t, double>> pairs;
  pairs.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) pairs.emplace_back(i, values[i]);
  std::sort(pairs.begin(), pairs.end(),
            [](const auto& a, const auto& b) { return ranksBefore(a.second, b.second); });

  std::vector<double> ranks(values.size());
  double position = 1.0;  // the 1-based position of pairs[runStart] in sorted order
  std::size_t runStart = 0;
  while (runStart < pairs.size()) {
    std::size_t runEnd = runStart + 1;
    while (runEnd < pairs.size() && tied(pairs[runEnd].second, pairs[runStart].second)) ++runEnd;
    const std::size_t length = runEnd - runStart;
    // The mean of the run's first and last positions: two ties from position 2 give 0.5 * (4 + 1)
    // = 2.5.
    const double rank = length == 1 ? position : 0.5 * (2.0 * position + static_cast<double>(length - 1));
    for (std::size_t j = runStart; j < runEnd; ++j) ranks[pairs[j].first] = rank;
    position += static_cast<double>(length);
    runStart = runEnd;
  }
  return ranks;
}

std::optional<double> minimumOfDoubles(std::span<const double> values) {
  if (values.empty()) return std::nullopt;
  double least = values.front();
  for (const double x : values.subspan(1)) {
    // Negated so that a NaN on either side takes x: 3, NaN, 5 ends at 5.
    if (!(least <= x)) least = x;
  }
  return least;
}

std::optional<double> maximumOfDoubles(std::span<const double> values) {
  if (values.empty()) return std::nullopt;
  double greatest = values.front();
  for (const double x : values.subspan(1)) {
    if (greatest <= x) greatest = x;
  }
  return greatest;
}

std::vector<double> packDoubles(std::span<const double> values) {
  return std::vector<double>(values.begin(), values.end());
}

}  // namespace vantu
