#include "vantu/analysis/item_cuts.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/record_streams.hpp"
#include "vantu/features/field_texts.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

ItemCuts cutsOf(const std::vector<LineRecord>& records, const FactorExtraction& extraction, unsigned threads) {
  support::OrderedTasks tasks(threads);
  const auto stream = recordStream(records);
  return cutItems(*stream, extraction, tasks);
}

// An item's fields as texts: "namespace: word word ..." (and "=value #length").
std::vector<std::string> fieldsOf(const ItemCuts& cuts, std::size_t item) {
  std::vector<std::string> fields;
  std::vector<std::uint32_t> scratch;
  cuts.forEachField(item, scratch, [&](const CutField& field) {
    std::string text = std::to_string(field.ns) + ":";
    for (const std::uint32_t word : field.words) text += " " + std::string(cuts.words().text(word));
    if (field.numerical.value) text += " =" + std::to_string(*field.numerical.value);
    text += " #" + std::to_string(field.numerical.length);
    fields.push_back(std::move(text));
  });
  return fields;
}

TEST(ItemCuts, AnItemKeepsItsFieldsDistinctWordsAsNumbersInTheOrderOfTheirFirstOccurrence) {
  BlackBoxDebuggingOptions options;
  options.numericalFeatures = true;
  const FactorExtraction extraction{std::nullopt, options, nullptr, std::nullopt};
  std::string many;  // more words than are told apart by their numbers
  for (int i = 0; i < 100; ++i) many += "m" + std::to_string(i % 70) + " ";
  const std::vector<LineRecord> records = {
      {"x\t\ty x", "b a b", "2.5", 1, 0.5},
      {"", "a:c", many, 2, 1.5},
  };
  for (const unsigned threads : {1u, 3u}) {
    const ItemCuts cuts = cutsOf(records, extraction, threads);
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts.score(1), 1.5);
    EXPECT_EQ(cuts.lineNumber(1), 2u);
    EXPECT_EQ(fieldsOf(cuts, 0), (std::vector<std::string>{"0: b a #5", "2: x #1", "3: #0", "4: y x #3",
                                                           "1: 2.5 =2.500000 #3"}));
    std::vector<std::string> second = fieldsOf(cuts, 1);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], "0: a c #3");
    EXPECT_EQ(second[1], "2: #0");
    EXPECT_EQ(second[2].substr(0, 13), "1: m0 m1 m2 m");
    // Numbered as they first occur in the run: b, a, x, y, 2.5, c, m0 ...
    EXPECT_EQ(cuts.words().text(0), "b");
    EXPECT_EQ(cuts.words().text(5), "c");
    EXPECT_EQ(cuts.words().size(), 6u + 70u);
    EXPECT_EQ(cuts.namespaceCount(), 5u);
  }
}

TEST(ItemCuts, ShapesAreNumberedOncePerWordAndAFailingItemIsKeptAsAFailure) {
  BlackBoxDebuggingOptions options;
  options.wordShapes = true;
  References references;
  references.texts.emplace(1, "short");
  const FactorExtraction extraction{std::nullopt, options, &references, std::nullopt};
  std::vector<LineRecord> records;
  for (int i = 0; i < 300; ++i) {
    records.push_back(LineRecord{"", i == 120 || i == 7 ? "1 0-9" : "Ab cd Ef", "12", RecordNumber(i + 1), 0.0});
  }
  for (const unsigned threads : {1u, 4u}) {
    const ItemCuts cuts = cutsOf(records, extraction, threads);
    ASSERT_EQ(cuts.size(), 300u);
    EXPECT_EQ(cuts.shapeCount(), 3u);  // Aa, a+, 99
    EXPECT_EQ(cuts.shapeOfWord(0), cuts.shapeOfWord(2));
    EXPECT_NE(cuts.shapeOfWord(0), cuts.shapeOfWord(1));
    ASSERT_EQ(cuts.failures().size(), 2u);
    EXPECT_EQ(cuts.failures()[0].first, 7u);
    EXPECT_EQ(cuts.failures()[1].first, 120u);
    EXPECT_EQ(fieldsOf(cuts, 7), std::vector<std::string>{});
    try {
      std::rethrow_exception(cuts.failures()[1].second);
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, 9), "Line 121:");
    }
  }
}

// The words of every field as the item's own extraction gives them (fieldWords), field by
// field, for texts that the cutting splits, numbers and tells apart by other ways: long
// fields with repeats, words that differ in their last byte only (short and long),
// non-ASCII spaces and letters, bad UTF-8, entities, tabs and colons. Many tasks, one
// thread and several.
TEST(ItemCuts, TheWordsOfEveryFieldAreThoseOfTheItemsExtraction) {
  std::string longField;  // 150 words of 40 kinds, beyond the first 64-byte block and a field of 64 words
  for (int i = 0; i < 150; ++i) longField += "w" + std::to_string(i * 7 % 40) + (i % 3 ? " " : ", ");
  const std::vector<std::string> texts = {
      longField,
      "abcdefghij1 abcdefghij2 abcdefghij1 ab1 ab2 ab1 abcdefgh abcdefgi abcdefgh",
      "a\u00a0b a b\u2003c \u00e9t\u00e9 \u00e9t\u00e9",
      "bad \xff byte \xff",
      "x &amp; y &lt;z&gt; x",
      "key:value key\tvalue  key",
      "",
      "   ",
      "7 -3.5 7,5 7.5.",
  };
  std::string manyWords;  // numbered beyond two bytes of seven bits
  for (int i = 0; i < 20000; ++i) manyWords += "v" + std::to_string(i) + " ";
  std::vector<LineRecord> records = {{"", manyWords, "v7 v19999 v20000", 1, 0.0}};
  for (std::size_t i = 1; i < 300; ++i) {
    const std::string& a = texts[i % texts.size()];
    const std::string& b = texts[(i / texts.size() + i) % texts.size()];
    records.push_back(LineRecord{b + "\t" + a, a, b, RecordNumber(i + 1), double(i % 7)});
  }
  for (const std::optional<Tokenizer> tokenizer : {std::optional<Tokenizer>(), std::optional(Tokenizer::V13a)}) {
    const FactorExtraction extraction{tokenizer, BlackBoxDebuggingOptions{}, nullptr, std::nullopt};
    for (const unsigned threads : {1u, 4u}) {
      const ItemCuts cuts = cutsOf(records, extraction, threads);
      ASSERT_EQ(cuts.size(), records.size());
      std::vector<std::uint32_t> scratch;
      for (std::size_t item = 0; item < records.size(); ++item) {
        std::vector<std::vector<std::string_view>> cut;
        cuts.forEachField(item, scratch, [&](const CutField& field) {
          cut.emplace_back();
          for (const std::uint32_t word : field.words) cut.back().push_back(cuts.words().text(word));
        });
        std::vector<std::vector<std::string>> expected;
        forEachRecordField(extraction, viewOf(records[item]), [&](const FactorNamespace&, std::string_view text) {
          std::string tokenized;
          const std::vector<std::string_view> words = fieldWords(tokenizer, text, tokenized);
          expected.emplace_back(words.begin(), words.end());
        });
        ASSERT_EQ(cut.size(), expected.size()) << item;
        for (std::size_t f = 0; f < cut.size(); ++f) {
          EXPECT_EQ(std::vector<std::string>(cut[f].begin(), cut[f].end()), expected[f])
              << "item " << item << " field " << f << " on " << threads << " threads";
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantu
