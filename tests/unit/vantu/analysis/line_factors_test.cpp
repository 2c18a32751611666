#include "vantu/analysis/line_factors.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"
#include "fixtures/record_streams.hpp"
#include "vantu/features/text_forms.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

// The texts of the unary line factors of every kept item, in order, numerical ones with
// their number and length.
std::vector<std::vector<std::string>> lineFactorTexts(const ItemCuts& cuts, const FeaturoidOrder& order,
                                                      const BlackBoxDebuggingOptions& options) {
  std::vector<std::vector<std::string>> items(cuts.size());
  LineFactorScratch scratch;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    forEachUnaryLineFactor(
        cuts, i, options, scratch,
        [&](const FeaturoidKey& key) {
          items[i].push_back(renderPeggedExistentialFactor(order.existentialOf(order.inOrder(key))));
        },
        [&](NamespaceId ns, const NumericalObservation& observation) {
          items[i].push_back(renderPeggedFactor(
              PeggedFactor{order.namespaceOf(ns), NumericalFactor{observation.value, observation.length}}));
        });
  }
  return items;
}

// Fields of every kind, tokenized or not, with repeated header names, a reference
// pointer, a text that is no UTF-8: the line factors of the kept items are the factors
// that the extraction gives the records, in its order.
TEST(LineFactors, AKeptItemsLineFactorsAreTheExtractionsFactors) {
  References references;
  references.texts.emplace(3, "Two words");
  const std::vector<LineRecord> records = {
      {"x\tb a b\t3 0-8", "Hello, World! hello 12", "(  -2 )", 1, 0.0},
      {"", "", "new york new york City", 2, 1.0},
      {"a\xff" "b\t\t", "3.5e1", "NaN", 3, 2.0},
  };
  BlackBoxDebuggingOptions all;
  all.wordShapes = all.bigrams = all.numericalFeatures = true;
  BlackBoxDebuggingOptions bigrams;
  bigrams.bigrams = true;
  const struct {
    std::optional<Tokenizer> tokenizer;
    BlackBoxDebuggingOptions options;
    std::optional<std::vector<std::string>> header;
  } cases[] = {
      {std::nullopt, {}, std::nullopt},
      {std::nullopt, all, std::nullopt},
      {Tokenizer::V13a, all, std::nullopt},
      {Tokenizer::CharacterByCharacter, bigrams, std::nullopt},
      {std::nullopt, all, std::vector<std::string>{"left", "left"}},
  };
  for (const auto& c : cases) {
    std::optional<TabularHeader> header;
    if (c.header) header = TabularHeader::fromNames(*c.header);
    const FactorExtraction extraction{c.tokenizer, c.options, &references, header};
    const auto stream = recordStream(records);
    support::OrderedTasks oneThread(1);
    ItemCuts cuts = cutItems(*stream, extraction, oneThread);
    const FeaturoidOrder order(cuts.namespaces(), cuts.namespaceCount(), cuts.words(), cuts.shapes());
    cuts.forgetVocabularies();
    std::vector<std::vector<std::string>> expected;
    for (const LineRecord& record : records) {
      std::vector<PeggedFactor> factors;
      appendRecordFactors(extraction, viewOf(record), factors);
      expected.emplace_back();
      for (const PeggedFactor& factor : factors) expected.back().push_back(renderPeggedFactor(factor));
    }
    EXPECT_EQ(lineFactorTexts(cuts, order, c.options), expected);
  }
}

// The paired factors of an item: the places of those of its existential factors that
// are paired, each once, ascending; numerical factors are never paired.
TEST(LineFactors, PairedFactorsAreTheItemsPairedPlacesEachOnce) {
  BlackBoxDebuggingOptions options;
  options.numericalFeatures = true;
  const FactorExtraction extraction{std::nullopt, options, nullptr, TabularHeader::fromNames({"same", "same"})};
  const auto stream = recordStream({LineRecord{"c a\tc b rare", "a", "", 1, 0.0}});
  support::OrderedTasks oneThread(1);
  const ItemCuts cuts = cutItems(*stream, extraction, oneThread);
  const FeaturoidOrder order(cuts.namespaces(), cuts.namespaceCount(), cuts.words(), cuts.shapes());
  LineFactorScratch scratch;
  std::vector<std::uint32_t> places;
  // Paired: every factor but "rare", placed by this list.
  const std::vector<std::string> paired = {"exp:a", "in<same>:a", "in<same>:b", "in<same>:c"};
  pairedFactorsOf(
      cuts, 0, options, scratch,
      [&](const FeaturoidKey& key) -> std::optional<std::uint32_t> {
        const std::string text = renderPeggedExistentialFactor(order.existentialOf(order.inOrder(key)));
        const auto found = std::find(paired.begin(), paired.end(), text);
        if (found == paired.end()) return std::nullopt;
        return static_cast<std::uint32_t>(found - paired.begin());
      },
      places);
  // c stands in both columns of one namespace: paired once.
  EXPECT_EQ(places, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace vantu
