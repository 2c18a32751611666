/*
 * Checks how a candidate feature and the numbers gathered for it become a tested feature with
 * p-value, mean score and count. Words and word pairs go through a rank-sum test, numerical
 * candidates also get a direction and are averaged over a quarter of the items, and a candidate
 * paired with the wrong kind of numbers throws.
 */
#include "vantu/analysis/feature_p_value.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"
#include "vantu/scoring/row_texts.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

TEST(FeaturePValue, WordLikeFeaturoidsGetTheMannWhitneyTest) {
  const PeggedExistentialFactor foo = word(expNamespace(), "foo");
  const PeggedExistentialFactor bar = word(outNamespace(), "bar");

  // Rank sum 7, score sum 1.5, 3 of 10 items: U = 7 - 6 = 1 against an expected 10.5 with
  // deviation 4.387, so z is about -2.165 and the lower tail 0.01518. The mean is 1.5 / 3.
  const FeatureWithPValue unary = calculatePValue(10, UnaryFeaturoid{foo}, ExistentialFactorAggregate{7.0, 1.5, 3});
  EXPECT_EQ(unary.feature, Feature(UnaryFeature{foo}));
  EXPECT_EQ(pValueText(unary.pValue), "0.01518423611712699000");
  EXPECT_EQ(unary.meanScore, 0.5);
  EXPECT_EQ(unary.count, 3);

  const FeatureWithPValue pair =
      calculatePValue(10, CartesianFeaturoid{foo, bar}, ExistentialFactorAggregate{6.0, 3.0, 3});
  EXPECT_EQ(pair.feature, Feature(CartesianFeature{foo, bar}));
  EXPECT_EQ(pValueText(pair.pValue), "0.00835170192358075500");
  EXPECT_EQ(pair.meanScore, 1.0);
}

TEST(FeaturePValue, NumericalFeaturoidsGetTheirDirectionAndQuarter) {
  // four items, newest first: ranks 4..1, scores 0.4..0.1
  const std::vector<double> ranks{4, 3, 2, 1};
  const std::vector<double> scores{0.4, 0.3, 0.2, 0.1};
  // A quarter of four items is one: the shortest, of length 1, is third and has score 0.2.
  const FeatureWithPValue shortest =
      calculatePValue(4, NumericalFeaturoid{inColumn(1)}, LengthAggregate{ranks, scores, {3, 4, 1, 2}});
  EXPECT_EQ(shortest.feature, Feature(NumericalFeature{inColumn(1), NumericalKind::LengthOf, ValueDirection::Small}));
  EXPECT_NEAR(shortest.pValue, 0.4969058, 1e-7);
  EXPECT_EQ(shortest.meanScore, 0.2);
  EXPECT_EQ(shortest.count, 1);

  // The lengths are all equal, so the direct values decide. They grow as the ranks fall, hence
  // Big, and the largest, 4, has score 0.1.
  const FeatureWithPValue largest = calculatePValue(
      4, NumericalFeaturoid{outNamespace()}, NumericalValueAggregate{ranks, scores, {1, 1, 1, 1}, {1, 2, 3, 4}});
  EXPECT_EQ(largest.feature,
            Feature(NumericalFeature{outNamespace(), NumericalKind::DirectValue, ValueDirection::Big}));
  EXPECT_NEAR(largest.pValue, 0.0415401, 1e-7);
  EXPECT_EQ(largest.meanScore, 0.1);
}

TEST(FeaturePValue, AFeaturoidWithAnotherFamilysAggregateIsAProgramFault) {
  // Well formed in itself, so only the mismatch can cause the throw.
  const LengthAggregate lengths{{1.0}, {0.0}, {1}};
  EXPECT_THROW(calculatePValue(1, UnaryFeaturoid{word(expNamespace(), "a")}, lengths), std::logic_error);
  EXPECT_THROW(calculatePValue(1, NumericalFeaturoid{expNamespace()}, ExistentialFactorAggregate{1.0, 0.0, 1}),
               std::logic_error);
}

}  // namespace
}  // namespace vantu
