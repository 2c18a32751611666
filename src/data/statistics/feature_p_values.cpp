/*
 * Turns ranks into p-values along two separate paths that share no state. For a feature that items
 * carry or lack, the counts become doubles and the rank sum is set against its expected value in a
 * normal approximation. For a numerical feature one Kendall z supplies both the direction and the
 * p-value, and the direction then picks the items that are averaged.
 */
#include "data/statistics/feature_p_values.hpp"

#include <cmath>

#include "data/statistics/kendall.hpp"
#include "support/big_integer.hpp"

namespace vantu {
namespace {

template <typename Value>
NumericalFeatureTest numericalTestOf(double z, std::span<const double> scores,
                                     std::span<const Value> values) {
  NumericalFeatureTest test;
  test.direction = directionOfStatistic(z);
  test.pValue = twoSidedNormalP(z);
  // One quarter size feeds both the count and the mean score. The direction must be set before the
  // mean is taken, which depends on it.
  const std::int64_t quarter = quarterSize(scores);
  test.count = featuroidCount(quarter);
  test.meanScore = featuroidMeanScore(scores, values, quarter, test.direction);
  return test;
}

// The test for `with` items that carry the feature and `without` that do not.
double mannWhitneyOfCounts(double with, double without, double rankSum) {
  // With 2 carriers, 2 others and rank sum 3, sigma is sqrt(4 * 5 / 12), about 1.29, u is 0 and z
  // is about -1.55, so p is about 0.061: low ranks among the carriers make p small.
  const double sigma = std::sqrt(((with * without) * ((with + without) + 1.0)) / 12.0);
  const double u = rankSum - (with * (with + 1.0)) / 2.0;
  const double z = (u - (with * without) / 2.0) / sigma;
  return std::erfc((0.0 - z) / 1.4142135623730951) / 2.0;
}

}  // namespace

double mannWhitneyLowerTailP(const mpz_class& total, double rankSum, const mpz_class& count) {
  return mannWhitneyOfCounts(support::nearestDouble(count), support::nearestDouble(mpz_class(total - count)), rankSum);
}

double mannWhitneyLowerTailP(std::uint64_t total, double rankSum, std::uint64_t count) {
  // An unsigned total - count would wrap when count is the larger, so the difference is taken the
  // other way round and negated.
  const double without =
      count <= total ? static_cast<double>(total - count) : -static_cast<double>(count - total);
  return mannWhitneyOfCounts(static_cast<double>(count), without, rankSum);
}

double existentialMeanScore(double scoreSum, const mpz_class& count) {
  return scoreSum / support::nearestDouble(count);
}

double existentialMeanScore(double scoreSum, std::uint64_t count) { return scoreSum / static_cast<double>(count); }

ValueDirection directionOfStatistic(double z) {
  return z > 0.0 ? ValueDirection::Small : ValueDirection::Big;
}

mpz_class featuroidCount(std::int64_t quarter) { return mpz_class(static_cast<long>(quarter)); }

NumericalFeatureTest numericalFeatureTest(std::span<const double> ranks, std::span<const double> scores,
                                          std::span<const double> values) {
  return numericalTestOf(kendallDirectValueStats(ranks, values), scores, values);
}

NumericalFeatureTest numericalFeatureTest(std::span<const double> ranks, std::span<const double> scores,
                                          std::span<const std::int64_t> lengths) {
  return numericalTestOf(kendallLengthZ(ranks, lengths), scores, lengths);
}

}  // namespace vantu
