/*
 * Checks that a list of (factor, p-value) pairs becomes a map in which the later pair of a factor
 * replaces the earlier, and that looking up an absent factor gives no value.
 */
#include "vantu/features/p_value_map.hpp"

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;


TEST(PValueMap, TheLaterPairOfAFactorWinsAndNamespacesKeepFactorsApart) {
  const PeggedExistentialFactor expDog = word(FeatureNamespace{"exp"}, "dog");
  const PeggedExistentialFactor outDog = word(FeatureNamespace{"out"}, "dog");
  const PeggedExistentialFactor inDog = word(FeatureTabbedNamespace{"in", ColumnByNumber{2}}, "dog");
  const PeggedExistentialFactor expShape{FeatureNamespace{"exp"}, SimpleAtomicFactor{ShapeFactor{"dog"}}};
  const FeaturePValueMap map =
      featureMapFromList({{expDog, 0.5}, {outDog, 0.25}, {inDog, 0.125}, {expShape, 0.0625}, {expDog, 0.01}});
  // Five pairs leave four entries because expDog comes twice, its 0.01 replacing 0.5. The shape
  // "dog" keeps its own entry: the kind of factor is part of the key, not just the text.
  EXPECT_EQ(map.size(), 4u);
  EXPECT_EQ(featurePValueOf(map, PeggedFactor{expDog.ns, SimpleExistentialFactor{expDog.factor}}), 0.01);
  EXPECT_EQ(featurePValueOf(map, PeggedFactor{inDog.ns, SimpleExistentialFactor{inDog.factor}}), 0.125);
  EXPECT_EQ(featurePValueOf(map, PeggedFactor{FeatureNamespace{"exp"}, NumericalFactor{1.0, 1}}), std::nullopt);
  EXPECT_EQ(featurePValueOf(map, PeggedFactor{FeatureNamespace{"exp"},
                                              SimpleExistentialFactor{SimpleAtomicFactor{TextFactor{"cat"}}}}),
            std::nullopt);
  EXPECT_TRUE(featureMapFromList({}).empty());
}

}  // namespace
}  // namespace vantu
