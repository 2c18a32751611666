/*
 * Joins each value to its score, sorts the pairs by value and averages the scores at the chosen
 * end. The public overloads only forward to two templates, so double values and 64-bit lengths go
 * through identical steps. The mean builds the whole order first, then walks its leading pairs.
 * Nothing is kept between calls, and the input spans are only read.
 */
#include "data/statistics/score_order.hpp"

#include <algorithm>
#include <cstddef>

#include "data/statistics/natural_merge_sort.hpp"
#include "data/statistics/rank_pairs.hpp"

namespace vantu {
namespace {

template <typename Value>
std::vector<std::pair<Value, double>> scoreOrderOf(std::span<const Value> values,
                                                   std::span<const double> scores, ValueDirection direction) {
  const std::size_t n = std::min(values.size(), scores.size());
  std::vector<std::pair<Value, double>> order;
  order.reserve(n);
  for (std::size_t i = 0; i < n; ++i) order.emplace_back(values[i], scores[i]);
  // Only the values are compared, so a score never influences the order, not even between equal
  // values.
  naturalMergeSort(order, [](const std::pair<Value, double>& a, const std::pair<Value, double>& b) {
    return compareNumbers(a.first, b.first) == Ordering::Greater;
  });
  // Values 2, 1, 2 with scores 10, 20, 30 sort to scores 20, 10, 30, and the reversal gives 30,
  // 10, 20.
  if (direction == ValueDirection::Big) std::reverse(order.begin(), order.end());
  return order;
}

template <typename Value>
double meanScoreOf(std::span<const double> scores, std::span<const Value> values, std::int64_t quarter,
                   ValueDirection direction) {
  // A negative quarter yields -0.0. Leaving here also keeps it from the cast to size_t below,
  // which would turn it into a huge count.
  if (quarter <= 0) return 0.0 / static_cast<double>(quarter);
  const std::vector<std::pair<Value, double>> order = scoreOrderOf(values, scores, direction);
  const std::size_t taken = std::min(order.size(), static_cast<std::size_t>(quarter));
  double sum = 0.0;
  for (std::size_t i = 0; i < taken; ++i) sum = sum + order[i].second;
  // The divisor stays `quarter` even when fewer pairs were added: scores 1, 2, 3 with a quarter of
  // 4 give 1.5.
  return sum / static_cast<double>(quarter);
}

}  // namespace

std::vector<std::pair<double, double>> scoreOrder(std::span<const double> values,
                                                  std::span<const double> scores, ValueDirection direction) {
  return scoreOrderOf(values, scores, direction);
}

std::vector<std::pair<std::int64_t, double>> scoreOrder(std::span<const std::int64_t> lengths,
                                                        std::span<const double> scores,
                                                        ValueDirection direction) {
  return scoreOrderOf(lengths, scores, direction);
}

std::int64_t quarterSize(std::span<const double> scores) {
  // Fewer than four scores give 0, for which featuroidMeanScore answers NaN.
  return static_cast<std::int64_t>(scores.size()) >> 2;
}

double featuroidMeanScore(std::span<const double> scores, std::span<const double> values,
                          std::int64_t quarter, ValueDirection direction) {
  return meanScoreOf(scores, values, quarter, direction);
}

double featuroidMeanScore(std::span<const double> scores, std::span<const std::int64_t> lengths,
                          std::int64_t quarter, ValueDirection direction) {
  return meanScoreOf(scores, lengths, quarter, direction);
}

}  // namespace vantu
