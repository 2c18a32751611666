#pragma once

// The p-value of one featuroid over the ranked items of a run, with the feature it
// becomes, the mean score and the count of its report row.
//
// A word-like featuroid (unary or Cartesian, with its ExistentialFactorAggregate) gets
// the one-sided Mann-Whitney p-value of the ranks of its occurrences among all `total`
// items, the mean score of its occurrences and their count. A numerical one gets the
// two-sided Kendall p-value of the ranks against the field's values (all its fields
// numbers) or lengths, the direction that the statistic gives, and the size and mean
// score of the quarter of its items at that end (numericalFeatureTest).

#include <cstdint>

#include <gmpxx.h>

#include "vantu/features/factors.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// The feature of a word-like featuroid: the unary or Cartesian feature of its factors.
// A numerical featuroid is a program fault.
Feature featuroidToFeature(Featuroid featuroid);

double existentialPValue(std::uint64_t total, const ExistentialFactorAggregate& aggregate);
double existentialMeanScore(const ExistentialFactorAggregate& aggregate);

// The row of a featuroid whose aggregate is in hand. A word-like featuroid with a
// numerical aggregate is a program fault (the aggregation never pairs them); a numerical
// featuroid with an existential aggregate fails in featuroidToFeature.
FeatureWithPValue calculatePValue(std::uint64_t total, const Featuroid& featuroid,
                                  const FeaturoidAggregate& aggregate);

}  // namespace vantu
