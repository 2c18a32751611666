#pragma once

// The p-values of the worst-features ranking: how strongly a feature goes with the
// items' ranks (rank 1 first). Word-like features get a one-sided Mann-Whitney U test
// of the ranks of the items that carry them; numerical features a two-sided Kendall
// test of the ranks against the field's value or length, which also gives their
// direction. Undefined results are NaN; nothing here fails.

#include <cstdint>
#include <span>

#include <gmpxx.h>

#include "data/statistics/score_order.hpp"

namespace vantu {

// The lower tail Phi(z) of the normal approximation of U for the `count` items (of
// `total`) whose ranks add up to `rankSum`: no tie or continuity correction, so tied
// ranks enter only through their mean. NaN when every item or none carries the feature.
double mannWhitneyLowerTailP(const mpz_class& total, double rankSum, const mpz_class& count);
// The same for counts of 64 bits, without big integers: the counts and their difference
// reach the formula as the same nearest doubles.
double mannWhitneyLowerTailP(std::uint64_t total, double rankSum, std::uint64_t count);

// The score sum divided by the count.
double existentialMeanScore(double scoreSum, const mpz_class& count);
double existentialMeanScore(double scoreSum, std::uint64_t count);

// `Small` when z > 0 (the values grow with the rank), `Big` otherwise, NaN included.
ValueDirection directionOfStatistic(double z);

// The printed count of a numerical feature: its quarter size.
mpz_class featuroidCount(std::int64_t quarter);

// The row values of a numerical feature. Its count and mean score cover the quarter of
// its items at the end of the value range that the direction names.
struct NumericalFeatureTest {
  ValueDirection direction = ValueDirection::Big;
  double pValue = 0.0;
  double meanScore = 0.0;
  mpz_class count;
};

// The items' ranks, scores and values (or lengths), one entry per item at the same
// position of each list. The test pairs ranks with values up to the shorter list; the
// quarter follows the number of scores.
NumericalFeatureTest numericalFeatureTest(std::span<const double> ranks, std::span<const double> scores,
                                          std::span<const double> values);
NumericalFeatureTest numericalFeatureTest(std::span<const double> ranks, std::span<const double> scores,
                                          std::span<const std::int64_t> lengths);

}  // namespace vantu
