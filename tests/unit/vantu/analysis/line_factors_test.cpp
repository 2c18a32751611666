#include "vantu/analysis/line_factors.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"
#include "support/byte_key_map.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

std::vector<std::string> keysOf(const ItemFeaturoids& item) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < item.size(); ++i) {
    keys.emplace_back(item.key(i));
    EXPECT_EQ(item.hash(i), support::byteKeyHash(item.key(i)));
  }
  return keys;
}

TEST(LineFactors, AnItemsFactorsInTheirOrderAsFeaturoidKeys) {
  const FactorExtraction extraction{std::nullopt, BlackBoxDebuggingOptions{}, nullptr, std::nullopt};
  std::vector<PeggedFactor> scratch;
  ItemFeaturoids item;
  appendUnaryLineFactors(extraction, LineRecordView{"x\ty", "b a b", "c", 1, 0.0}, scratch, item);
  std::vector<std::string> expected;
  for (const PeggedExistentialFactor& factor :
       {word(expNamespace(), "b"), word(expNamespace(), "a"), word(inColumn(1), "x"), word(inColumn(2), "y"),
        word(outNamespace(), "c")}) {
    expected.push_back(featuroidKey(UnaryFeaturoid{factor}));
  }
  EXPECT_EQ(keysOf(item), expected);
  EXPECT_EQ(item.numerical(0), nullptr);

  BlackBoxDebuggingOptions numerical;
  numerical.numericalFeatures = true;
  item.clear();
  appendUnaryLineFactors(FactorExtraction{std::nullopt, numerical, nullptr, std::nullopt},
                         LineRecordView{"", "2.5", "no number", 1, 0.0}, scratch, item);
  ASSERT_EQ(item.size(), 6u);  // exp: word, number; in<1>: number; out: two words, number
  ASSERT_NE(item.numerical(1), nullptr);
  EXPECT_EQ(item.numerical(1)->value, 2.5);
  EXPECT_EQ(item.numerical(1)->length, 3);
  EXPECT_EQ(item.key(1), featuroidKey(NumericalFeaturoid{expNamespace()}));
  EXPECT_EQ(item.numerical(5)->value, std::nullopt);
  EXPECT_EQ(item.numerical(5)->length, 9);
}

// The pairs of the frequent factors as cartesianFactorPairs orders them: c, a, b with
// a < b < c give a-c, a-b, b-c; repeated and numerical factors make no pair.
TEST(LineFactors, CartesianPairsOfTheFrequentFactors) {
  ItemFeaturoids unary;
  for (const char* w : {"c", "a", "rare", "c", "b"}) unary.addUnary(pegged(word(expNamespace(), w)));
  unary.addUnary(PeggedFactor{expNamespace(), NumericalFactor{1.0, 1}});
  const auto frequent = [](std::string_view key, std::uint64_t) {
    return key != featuroidKey(UnaryFeaturoid{word(expNamespace(), "rare")});
  };
  ItemFeaturoids pairs;
  std::vector<std::string_view> scratch;
  appendCartesianLineFactors(unary, frequent, pairs, scratch);

  std::vector<PeggedExistentialFactor> frequentFactors = {word(expNamespace(), "c"), word(expNamespace(), "a"),
                                                          word(expNamespace(), "c"), word(expNamespace(), "b")};
  std::vector<std::string> expected;
  for (const LineFactor& factor : cartesianFactorPairs(frequentFactors)) expected.push_back(featuroidKey(featuroidOf(factor)));
  EXPECT_EQ(keysOf(pairs), expected);
  EXPECT_EQ(expected.size(), 3u);
}

}  // namespace
}  // namespace vantu
