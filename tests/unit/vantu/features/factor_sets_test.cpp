/*
 * Checks the path from pegged factors to the factors of a line: factors are counted, those
 * reaching a threshold form a set, and that set decides which factors may be paired. The sets and
 * maps are keyed by the whole factor, namespace included. Numerical factors take no part in
 * counting or pairing but stay among the unary factors.
 */
#include "vantu/features/factor_sets.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"

#include "vantu/features/text_forms.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;


const PeggedExistentialFactor a = word(FeatureNamespace{"exp"}, "a");
const PeggedExistentialFactor b = word(FeatureNamespace{"exp"}, "b");
const PeggedExistentialFactor aOut = word(FeatureNamespace{"out"}, "a");
const PeggedExistentialFactor aShape{FeatureNamespace{"exp"}, SimpleAtomicFactor{ShapeFactor{"a"}}};
const PeggedExistentialFactor column7 = word(FeatureTabbedNamespace{"in", ColumnByNumber{7}}, "a");
// Differs from column7 just in that 7 is a name here and a number there, so the two must remain
// separate keys.
const PeggedExistentialFactor columnNamed7 = word(FeatureTabbedNamespace{"in", ColumnByName{"7"}}, "a");

TEST(FactorSets, KeysAreWholeFactorsComparedByValue) {
  // Seven factors go in with `a` twice, which leaves six; the order they are given in does not
  // matter.
  const ExistentialFactorSet set = existentialFactorSet({b, a, aOut, a, aShape, column7, columnNamed7});
  EXPECT_EQ(set.size(), 6u);
  EXPECT_EQ(existentialFactorSet({aShape, column7, a, b, aOut, columnNamed7}), set);
  EXPECT_TRUE(memberPeggedFactor(word(FeatureNamespace{"exp"}, "a"), set));
  EXPECT_FALSE(memberPeggedFactor(word(FeatureNamespace{"exp"}, "c"), set));
  EXPECT_FALSE(memberPeggedFactor(a, ExistentialFactorSet{}));
  ExistentialFactorSet grown;
  insertPeggedFactor(a, grown);
  insertPeggedFactor(a, grown);
  EXPECT_EQ(grown.size(), 1u);

  // Counts for a repeated key are added up: `b` gets 2 + 5 = 7.
  const FactorCountMap counts = existentialFactorMap({{a, 1}, {b, 2}, {a, 1}, {b, 5}, {a, 1}, {aOut, 1}});
  EXPECT_EQ(counts.at(a), 3u);
  EXPECT_EQ(counts.at(b), 7u);
  EXPECT_EQ(counts.at(aOut), 1u);
  EXPECT_TRUE(existentialFactorMap({}).empty());
}

TEST(FactorSets, FrequentFactorsReachTheThreshold) {
  const PeggedFactor number{FeatureNamespace{"exp"}, NumericalFactor{1.0, 1}};
  FactorCountMap counts;
  // Occurrences are counted, not items, so this one call brings `a` to 2. The number gets no
  // entry, which leaves three keys after both calls.
  countExistentialFactors({pegged(a), pegged(b), number, pegged(a)}, counts);  // a twice in one item
  countExistentialFactors({pegged(b), pegged(aOut)}, counts);
  EXPECT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts.at(a), 2u);
  EXPECT_EQ(counts.at(b), 2u);

  // The threshold is inclusive: `a` and `b` with 2 pass, `aOut` with 1 does not.
  EXPECT_EQ(frequentExistentialFactors(counts, 2), existentialFactorSet({a, b}));
  EXPECT_EQ(frequentExistentialFactors(counts, 3), ExistentialFactorSet{});
  EXPECT_EQ(frequentExistentialFactors(counts, 0).size(), 3u);

  BlackBoxDebuggingOptions options;
  EXPECT_EQ(cartesianFrequencyThreshold(options), 1);
  options.minFrequency = 4;
  EXPECT_EQ(cartesianFrequencyThreshold(options), 4);
  // Once set, the Cartesian minimum wins even when it is lower than minFrequency; until then
  // minFrequency applies.
  options.minCartesianFrequency = 2;
  EXPECT_EQ(cartesianFrequencyThreshold(options), 2);
}

TEST(FactorSets, LineFactorsAreTheUnaryFactorsThenThePairsOfFrequentFactors) {
  const PeggedFactor number{FeatureNamespace{"out"}, NumericalFactor{std::nullopt, 3}};
  const LineWithPeggedFactors line{2.5, 0.75, {pegged(b), number, pegged(aOut), pegged(a)}};
  const auto textsOf = [](const LineWithFactors& lifted) {
    std::vector<std::string> texts;
    for (const LineFactor& factor : lifted.factors) texts.push_back(renderLineFactor(factor));
    return texts;
  };
  const LineWithFactors unary = withUnaryFactors(line);
  EXPECT_EQ(unary.rank, 2.5);
  EXPECT_EQ(unary.score, 0.75);
  EXPECT_EQ(textsOf(unary), (std::vector<std::string>{"exp:b", "out:=#3", "out:a", "exp:a"}));
  // Pairs follow all the unary factors, and each pair starts with its lesser factor. Line order b,
  // out:a, a therefore gives b's pair with out:a first, then the two pairs that start with exp:a.
  EXPECT_EQ(textsOf(withCartesianFactors(line, existentialFactorSet({a, b, aOut}))),
            (std::vector<std::string>{"exp:b", "out:=#3", "out:a", "exp:a", "exp:b~~out:a", "exp:a~~exp:b",
                                      "exp:a~~out:a"}));
  // Leaving `b` out of the frequent set removes its pairs, but its unary factor stays.
  EXPECT_EQ(textsOf(withCartesianFactors(line, existentialFactorSet({a, aOut}))),
            (std::vector<std::string>{"exp:b", "out:=#3", "out:a", "exp:a", "exp:a~~out:a"}));
}

}  // namespace
}  // namespace vantu
