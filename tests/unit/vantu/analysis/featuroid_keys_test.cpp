/*
 * Checks that compact numeric keys can stand in for featuroids: sorting the keys must give the
 * order that compareFeaturoid gives the full factors, and a key must lead back to its factor and
 * text. Sample keys are built from vocabulary numbers, converted by FeaturoidOrder::inOrder into
 * keys of sorted places, and only then compared or rendered. The second test covers the namespaces
 * that the keys refer to, with and without column names.
 */
#include "vantu/analysis/featuroid_keys.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"
#include "vantu/features/text_forms.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

// A key and the existential factor it stands for.
struct Sample {
  // Holds vocabulary numbers as they were given out, so it must pass through inOrder before it is
  // compared or rendered.
  FeaturoidKey key;
  PeggedExistentialFactor factor;
};

// Numbers follow the order of adding, so the text at index i gets number i. The samples rely on
// this when they use indices into kWords and kShapes as numbers, which also requires the texts to
// be distinct.
Vocabulary vocabularyOf(const std::vector<std::string>& texts) {
  Vocabulary vocabulary;
  for (const std::string& text : texts) vocabulary.add(text, Vocabulary::hashOf(text));
  return vocabulary;
}

// Words that test every part of the text order (a proper prefix, NUL, bytes above
// 0x7f, the empty word), numbered out of that order; shapes; namespaces of both kinds.
const std::vector<std::string> kWords = {"b", "", "a", "\xc5\x82", "ab", std::string("a\0b", 3), "Z", "\x7f",
                                         "a-word-longer-than-a-copied-block"};
const std::vector<std::string> kShapes = {"a+", "Aa+", "9"};

// Pairs each key with a factor built independently from the texts, for single words, word bigrams,
// single shapes and shape bigrams in every namespace listed. Column indices count from 0 and names
// from 1, so index 1 is column 2. Columns 2 and 10 are a telling pair, as they sort differently as
// numbers and as text.
std::vector<Sample> samples(const FieldNamespaces& namespaces) {
  const std::vector<std::pair<NamespaceId, FactorNamespace>> places = {
      {kExpectedNamespace, expNamespace()},
      {kOutputNamespace, outNamespace()},
      {namespaces.ofInputColumn(1), inColumn(2)},
      {namespaces.ofInputColumn(9), inColumn(10)},
  };
  std::vector<Sample> list;
  for (const auto& [ns, factorNamespace] : places) {
    for (std::uint32_t w = 0; w < kWords.size(); ++w) {
      list.push_back({atomKey(ns, AtomKind::Word, w), word(factorNamespace, kWords[w])});
      // Wraps around the 9 words: word 7 is followed by (7 + 3) % 9 = 1, the empty word. A bigram
      // never holds one word twice.
      const std::uint32_t next = (w + 3) % kWords.size();
      list.push_back({bigramKey(ns, AtomKind::Word, w, next),
                      {factorNamespace, BigramFactor{TextFactor{kWords[w]}, TextFactor{kWords[next]}}}});
    }
    for (std::uint32_t s = 0; s < kShapes.size(); ++s) {
      list.push_back({atomKey(ns, AtomKind::Shape, s), {factorNamespace, shapeAtom(kShapes[s])}});
      list.push_back({bigramKey(ns, AtomKind::Shape, s, 0),
                      {factorNamespace, BigramFactor{ShapeFactor{kShapes[s]}, ShapeFactor{kShapes[0]}}}});
    }
  }
  return list;
}

TEST(FeaturoidKeys, KeysInOrderCompareAsTheirFeaturoidsAndShowTheirTexts) {
  const FieldNamespaces namespaces(std::nullopt);
  // The second argument is a count of namespaces, hence the highest number in use plus one.
  const FeaturoidOrder order(namespaces, namespaces.ofInputColumn(9) + 1, vocabularyOf(kWords), vocabularyOf(kShapes));
  const std::vector<Sample> list = samples(namespaces);
  std::vector<FeaturoidKey> ordered;
  for (const Sample& sample : list) {
    ordered.push_back(order.inOrder(sample.key));
    EXPECT_EQ(order.existentialOf(ordered.back()), sample.factor) << renderPeggedExistentialFactor(sample.factor);
    std::string text;
    // The list of paired keys matters only for Cartesian keys, so it is empty for a unary one.
    order.appendFeatureText(text, ordered.back(), {});
    EXPECT_EQ(text, renderFeature(UnaryFeature{sample.factor}));
  }
  // Every pair is compared in both directions and each key with itself, so Less, Greater and Equal
  // are all expected somewhere.
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = 0; j < list.size(); ++j) {
      const auto byKey = ordered[i] <=> ordered[j];
      const Ordering expected = compareFeaturoid(UnaryFeaturoid{list[i].factor}, UnaryFeaturoid{list[j].factor});
      EXPECT_EQ(byKey < 0 ? Ordering::Less : (byKey == 0 ? Ordering::Equal : Ordering::Greater), expected)
          << i << " vs " << j;
    }
  }

  // A Cartesian key holds the places of its factors among the paired ones; it orders
  // after every unary key, and by its factors.
  const std::vector<FeaturoidKey> paired = {ordered[0], ordered[5], ordered[9]};
  const FeaturoidKey pair = cartesianKey(0, 2);
  // Places 0 and 2 select ordered[0] and ordered[9] from the paired list, hence the samples 0 and
  // 9.
  EXPECT_EQ(order.featureOf(pair, paired), Feature(CartesianFeature{list[0].factor, list[9].factor}));
  std::string text;
  order.appendFeatureText(text, pair, paired);
  EXPECT_EQ(text, renderFeature(CartesianFeature{list[0].factor, list[9].factor}));
  // Unary and Cartesian keys can thus be sorted in one list, with the unary ones first.
  for (const FeaturoidKey& unary : ordered) EXPECT_LT(unary, pair);
  EXPECT_LT(cartesianKey(0, 2), cartesianKey(1, 2));
  EXPECT_LT(cartesianKey(0, 1), cartesianKey(0, 2));
}

TEST(FeaturoidKeys, ColumnsOfOneNameShareANamespaceOrderedByName) {
  // The names are out of order, include an empty one and repeat "title", so numbering by column,
  // sharing by name and sorting by name give different results.
  const FieldNamespaces namespaces(std::vector<std::string>{"title", "", "b", "title"});
  EXPECT_EQ(namespaces.ofInputColumn(3), namespaces.ofInputColumn(0));
  EXPECT_EQ(namespaces.namespaceOf(namespaces.ofInputColumn(3)), inColumn("title"));
  EXPECT_EQ(namespaces.namespaceOf(namespaces.ofInputColumn(1)), inColumn(""));
  EXPECT_EQ(namespaces.namespaceOf(kExpectedNamespace), expNamespace());
  EXPECT_EQ(namespaces.namespaceOf(kOutputNamespace), outNamespace());
  // Column 2 has the highest number, because column 3 reuses that of column 0. The result maps a
  // namespace's number to its place in the order.
  const std::vector<std::uint32_t> places = namespaces.placesInOrder(namespaces.ofInputColumn(2) + 1);
  const auto placeOf = [&](std::size_t column) { return places[namespaces.ofInputColumn(column)]; };
  EXPECT_EQ(places[kExpectedNamespace], 0u);
  EXPECT_EQ(places[kOutputNamespace], 1u);
  EXPECT_LT(placeOf(1), placeOf(2));  // "" < "b" < "title"
  EXPECT_LT(placeOf(2), placeOf(0));

  // Without a header the columns are named by their position, counted from 1.
  const FieldNamespaces numbered(std::nullopt);
  EXPECT_EQ(numbered.namespaceOf(numbered.ofInputColumn(0)), inColumn(1));
  EXPECT_EQ(numbered.namespaceOf(numbered.ofInputColumn(9)), inColumn(10));
}

}  // namespace
}  // namespace vantu
