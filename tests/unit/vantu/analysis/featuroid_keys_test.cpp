#include "vantu/analysis/featuroid_keys.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

PeggedExistentialFactor shape(FactorNamespace ns, std::string s) { return {std::move(ns), shapeAtom(std::move(s))}; }
PeggedExistentialFactor bigram(FactorNamespace ns, std::string a, std::string b) {
  return {std::move(ns), BigramFactor{TextFactor{std::move(a)}, TextFactor{std::move(b)}}};
}

// Featuroids that test every part of the order: the cases, prefixes, NUL bytes, bytes
// above 0x7f, column numbers of both signs, names after numbers.
std::vector<Featuroid> sampleFeaturoids() {
  const std::string nul("a\0b", 3);
  std::vector<PeggedExistentialFactor> factors = {
      word(expNamespace(), ""),         word(expNamespace(), "a"),      word(expNamespace(), nul),
      word(expNamespace(), "ab"),       word(expNamespace(), "\xc5\x82"), shape(expNamespace(), "a"),
      bigram(expNamespace(), "a", "b"), bigram(expNamespace(), "a", ""),   word(FeatureNamespace{"ex"}, "z"),
      word(outNamespace(), "a"),        word(inColumn(-3), "a"),          word(inColumn(2), "a"),
      word(inColumn(10), "a"),          word(inColumn("title"), "a"),     word(inColumn(""), "a"),
      word(FeatureTabbedNamespace{"i", ColumnByNumber{1}}, "a"),
  };
  std::vector<Featuroid> featuroids;
  for (const PeggedExistentialFactor& factor : factors) featuroids.push_back(UnaryFeaturoid{factor});
  for (std::size_t i = 0; i + 1 < factors.size(); i += 3) {
    featuroids.push_back(CartesianFeaturoid{factors[i], factors[i + 1]});
    featuroids.push_back(CartesianFeaturoid{factors[i], factors[i + 2]});
  }
  for (const FactorNamespace& ns : {expNamespace(), outNamespace(), inColumn(-1), inColumn(1), inColumn("a")}) {
    featuroids.push_back(NumericalFeaturoid{ns});
  }
  return featuroids;
}

TEST(FeaturoidKeys, KeysReadBackAndCompareAsTheFeaturoids) {
  const std::vector<Featuroid> featuroids = sampleFeaturoids();
  for (std::size_t i = 0; i < featuroids.size(); ++i) {
    const std::string keyA = featuroidKey(featuroids[i]);
    EXPECT_EQ(featuroidOfKey(keyA), featuroids[i]) << i;
    for (std::size_t j = 0; j < featuroids.size(); ++j) {
      const std::string keyB = featuroidKey(featuroids[j]);
      const Ordering byKey = keyA < keyB ? Ordering::Less : (keyA == keyB ? Ordering::Equal : Ordering::Greater);
      EXPECT_EQ(byKey, compareFeaturoid(featuroids[i], featuroids[j])) << i << " vs " << j;
    }
  }
}

TEST(FeaturoidKeys, UnaryAndCartesianKeysAreBuiltOfExistentialKeys) {
  const PeggedExistentialFactor a = word(expNamespace(), "a");
  const PeggedExistentialFactor b = shape(outNamespace(), "Aa");
  std::string keyA;
  appendExistentialKey(keyA, a);
  std::string keyB;
  appendExistentialKey(keyB, b);
  std::string unary;
  appendUnaryFeaturoidKey(unary, pegged(a));
  EXPECT_EQ(unary, featuroidKey(UnaryFeaturoid{a}));
  EXPECT_EQ(existentialPartOfUnaryKey(unary), keyA);
  EXPECT_EQ(kindOfKey(unary), FeaturoidKind::Unary);
  std::string pair;
  appendCartesianFeaturoidKey(pair, keyA, keyB);
  EXPECT_EQ(pair, featuroidKey(CartesianFeaturoid{a, b}));
  EXPECT_EQ(kindOfKey(pair), FeaturoidKind::Cartesian);
  std::string numerical;
  appendUnaryFeaturoidKey(numerical, PeggedFactor{inColumn(3), NumericalFactor{2.5, 3}});
  EXPECT_EQ(featuroidOfKey(numerical), Featuroid(NumericalFeaturoid{inColumn(3)}));
  EXPECT_EQ(kindOfKey(numerical), FeaturoidKind::Numerical);
}

TEST(FeaturoidKeys, AMalformedKeyIsAProgramFault) {
  const std::string key = featuroidKey(UnaryFeaturoid{word(expNamespace(), "a")});
  for (const std::string& bad : {std::string(), key.substr(0, key.size() - 1), key + "x", std::string("\x04")}) {
    EXPECT_THROW(featuroidOfKey(bad), std::logic_error);
  }
}

}  // namespace
}  // namespace vantu
