/*
 * Evaluates a clamped local regression of outcomes on probabilities at fixed grid positions, after
 * one scan for the observed probability range.
 */
#include "vantu/metrics/graph_series.hpp"

#include "data/statistics/local_linear_regression.hpp"

namespace vantu {

GraphSeries calibrationGraphPoints(const std::vector<double>& outcomes,
                                   const std::vector<double>& probabilities) {
  GraphSeries series;
  if (probabilities.empty()) return series;

  double smallest = probabilities.front();
  double largest = probabilities.front();
  for (double p : probabilities) {
    if (p < smallest) smallest = p;
    if (p > largest) largest = p;
  }
  for (int i = 1; i <= 99; ++i) {
    // The product, not i / 100: 70 * 0.01 is 0.7000000000000001.
    const double x = static_cast<double>(i) * 0.01;
    // When all probabilities are equal, no x lies strictly between, so the series stays empty.
    if (!(x > smallest) || !(x < largest)) continue;
    series.graphPoints.emplace_back(x, clampedLoessAt(probabilities, outcomes, x));
  }
  return series;
}

}  // namespace vantu
