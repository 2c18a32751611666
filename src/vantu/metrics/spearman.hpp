#pragma once

// The correlation metrics: Spearman's rank correlation and the Pearson correlation it is
// built on.

#include <span>
#include <utility>

namespace vantu {

// The Pearson correlation of (x, y) pairs: cov / sqrt(var_x * var_y), the means,
// variances and covariance taken with divisor n over compensated sums in index order.
// 0.0 for no pairs; NaN when either side has zero variance (one pair included).
double pearsonCorrelation(std::span<const std::pair<double, double>> pairs);

// The Pearson correlation of the fractional ranks of the expected values (first
// components) with those of the output values (second components).
double spearmanCorrelation(std::span<const std::pair<double, double>> pairs);

}  // namespace vantu
