/*
 * Checks how a run of (featuroid, aggregate) arrivals is gathered into one ordered map, and how
 * Cartesian rows are held back once one of their factors has been reported. The small builders
 * below make one-item aggregates whose numbers are easy to trace through a merge. The map tests
 * compare the result with hand-computed aggregates and with a direct fold of mergeAggregates. The
 * last test feeds rows one by one through splitFeatureWithPValue, which carries what was reported
 * in a set shared by the rows of a case.
 */
#include "vantu/features/featuroid_map.hpp"

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

const Featuroid unaryA = UnaryFeaturoid{word(expNamespace(), "a")};
const Featuroid unaryB = UnaryFeaturoid{word(outNamespace(), "b")};
const Featuroid cartesianAB = CartesianFeaturoid{word(expNamespace(), "a"), word(outNamespace(), "b")};
const Featuroid numericalExp = NumericalFeaturoid{FeatureNamespace{"exp"}};
const Featuroid numericalColumn = NumericalFeaturoid{FeatureTabbedNamespace{"in", ColumnByNumber{2}}};

FeaturoidAggregate existential(double rank, double score) { return ExistentialFactorAggregate{rank, score, 1}; }
// The length 3 here differs from the 5 in lengthOnly, so after a mix of the two the source of
// every length stays visible.
FeaturoidAggregate valued(double rank, double value) { return NumericalValueAggregate{{rank}, {rank / 10}, {3}, {value}}; }
FeaturoidAggregate lengthOnly(double rank) { return LengthAggregate{{rank}, {rank / 10}, {5}}; }

TEST(FeaturoidMap, EntriesComeInFeaturoidOrderLatestAggregateFirst) {
  const FeaturoidAggregates map = featuroidMapFromList({
      {numericalExp, valued(1, 7)},
      {cartesianAB, existential(1, 0.5)},
      {unaryB, existential(2, 0.25)},
      {numericalExp, valued(2, 8)},
      {unaryA, existential(3, 1)},
      {numericalExp, valued(3, 9)},
      {unaryB, existential(4, 0.5)},
  });
  std::vector<Featuroid> order;
  for (const auto& [featuroid, aggregate] : map) order.push_back(featuroid);
  EXPECT_EQ(order, (std::vector<Featuroid>{unaryA, unaryB, cartesianAB, numericalExp}));
  // Existential aggregates are summed, not listed: ranks 2 + 4, scores 0.25 + 0.5 and counts 1 +
  // 1.
  EXPECT_EQ(map.at(unaryB), FeaturoidAggregate(ExistentialFactorAggregate{6.0, 0.75, 2}));
  // Numerical aggregates keep one item per arrival in parallel lists, so all four lists must be
  // prepended together: the arrival of rank 3 has value 9 and stands first in each.
  EXPECT_EQ(map.at(numericalExp), FeaturoidAggregate(NumericalValueAggregate{{3, 2, 1}, {0.3, 0.2, 0.1}, {3, 3, 3}, {9, 8, 7}}));
  EXPECT_TRUE(featuroidMapFromList({}).empty());
}

// The map gives what folding mergeAggregates(new, stored) over the arrivals gives, also
// where a field that is no number turns the values into lengths.
TEST(FeaturoidMap, MergesAsMergeAggregatesOfTheNewAndTheStored) {
  // The fixed seed repeats the same arrivals on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::pair<Featuroid, FeaturoidAggregate>> arrivals;
    FeaturoidAggregate folded;
    bool first = true;
    for (int i = 0; i < 12; ++i) {
      FeaturoidAggregate next = random() % 4 == 0 ? lengthOnly(i) : valued(i, i * 2.0);
      if (random() % 3 == 0) next = mergeAggregates(next, valued(100 + i, 1));  // a two-item aggregate
      // The new aggregate goes first; swapping the arguments would reverse the order of the items.
      folded = first ? next : mergeAggregates(next, folded);
      first = false;
      arrivals.emplace_back(numericalColumn, next);
    }
    EXPECT_EQ(featuroidMapFromList(arrivals).at(numericalColumn), folded);
  }
  FeaturoidMap map;
  map.add(unaryA, existential(1, 1));
  // Existential and numerical aggregates have no common form, so mixing them under one featuroid
  // throws, whichever of the two was stored first.
  EXPECT_THROW(map.add(unaryA, lengthOnly(2)), std::logic_error);
  map.add(numericalExp, lengthOnly(1));
  EXPECT_THROW(map.add(numericalExp, existential(2, 2)), std::logic_error);
}

TEST(FeaturoidMap, CartesianRowsWaitForNeitherOfTheirFactorsToBeReported) {
  const auto row = [](Feature feature) { return FeatureWithPValue{std::move(feature), 0.01, 0.5, 1}; };
  const Feature a = UnaryFeature{word(expNamespace(), "a")};
  const Feature b = UnaryFeature{word(outNamespace(), "b")};
  const Feature ab = CartesianFeature{word(expNamespace(), "a"), word(outNamespace(), "b")};
  const Feature ac = CartesianFeature{word(expNamespace(), "a"), word(outNamespace(), "c")};
  const Feature cb = CartesianFeature{word(expNamespace(), "c"), word(outNamespace(), "b")};
  const Feature number = NumericalFeature{FeatureNamespace{"exp"}, NumericalKind::LengthOf, ValueDirection::Big};
  const struct {
    std::vector<Feature> rows;
    std::vector<bool> reported;
  } cases[] = {
      {{a, ab}, {true, false}},
      {{ab, a}, {true, true}},
      {{b, ab}, {true, false}},         // the second factor was reported
      {{ab, ac, a, ac}, {true, true, true, false}},  // earlier Cartesian rows do not count
      {{number, ab, number}, {true, true, true}},
      {{a, cb, b, cb}, {true, true, true, false}},
  };
  for (const auto& c : cases) {
    // The set starts empty for each case and grows as rows pass, so the order of rows decides the
    // outcome: in the last case cb passes while only a is reported, then fails once b is.
    ExistentialFactorSet reported;
    std::vector<bool> passed;
    for (const Feature& feature : c.rows) passed.push_back(splitFeatureWithPValue(row(feature), reported));
    EXPECT_EQ(passed, c.reported);
  }
}

}  // namespace
}  // namespace vantu
