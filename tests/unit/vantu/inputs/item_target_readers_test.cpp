#include "vantu/evaluation/dispatch_items.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <unordered_map>

namespace vantu {
namespace {

using Words = std::vector<std::string>;

template <typename T>
T parsed(const ReadResult<T>& result) {
  return std::get<T>(result);
}

TEST(ItemTargetAsWords, SplitsRawTextsAtWhiteSpaceOnly) {
  struct Case {
    std::string text;
    Words words;
  } cases[] = {
      {"  a\tb  c ", {"a", "b", "c"}},
      {"", {}},
      {" \t \t", {}},
      {"cat:0.9 dog:0.3 bird", {"cat:0.9", "dog:0.3", "bird"}},
      {"a\xC2\xA0" "b\xE3\x80\x80" "c", {"a", "b", "c"}},          // NO-BREAK SPACE, IDEOGRAPHIC SPACE
      {"a\xE2\x80\x8B" "b\xE2\x80\xA8" "c", {"a\xE2\x80\x8B" "b\xE2\x80\xA8" "c"}},  // ZWSP, LINE SEPARATOR
      {"x\r\ny\x0B" "z", {"x", "y", "z"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsed(itemTargetAsWords(RawItemTarget{c.text})), c.words) << ::testing::PrintToString(c.text);
  }
  EXPECT_EQ(parsed(itemTargetAsWords(PartiallyParsedItemTarget{{"a b", "c"}})), (Words{"a b", "c"}));
}

TEST(ItemTargetAsLikelyWords, KeepsWordsOfProbabilityAtLeastAHalf) {
  EXPECT_EQ(parsed(itemTargetAsLikelyWords(RawItemTarget{"cat:0.9 dog:0.3 bird eel:0.5"})),
            (Words{"cat", "bird", "eel"}));
  EXPECT_EQ(parsed(itemTargetAsLikelyWords(RawItemTarget{""})), Words{});
  EXPECT_EQ(parsed(itemTargetAsLikelyWords(PartiallyParsedItemTarget{{"\"a:0.1\"", "\"b c\""}})),
            (Words{"\"a:0.1\"", "\"b c\""}));
}

TEST(ItemTargetAsStringAndText, JoinSelectedTextsWithSingleBlanks) {
  const ItemTarget withEmpty = PartiallyParsedItemTarget{{"x", "", "y"}};
  EXPECT_EQ(parsed(itemTargetAsText(withEmpty)), "x  y");
  EXPECT_EQ(parsed(itemTargetAsString(withEmpty)), U"x  y");
  EXPECT_EQ(parsed(itemTargetAsText(PartiallyParsedItemTarget{{}})), "");
  EXPECT_EQ(parsed(itemTargetAsString(PartiallyParsedItemTarget{{}})), U"");
  EXPECT_EQ(parsed(itemTargetAsString(RawItemTarget{"a\tb\xC3\xA9"})), U"a\tb\u00E9");
  EXPECT_EQ(parsed(itemTargetAsText(RawItemTarget{"a\tb "})), "a\tb ");
}

TEST(BleuStatisticsSink, SumsEveryComponent) {
  BleuStatisticsSink empty;
  EXPECT_EQ(empty.finish(), BleuItemCounts{});
  BleuStatisticsSink sink;
  sink.consume({1, 0, 0, 0, 5, 4, 3, 2, 1});
  sink.consume({2, 1, 0, 0, 3, 3, 2, 1, 0});
  EXPECT_EQ(sink.finish(), (BleuItemCounts{3, 1, 0, 0, 8, 7, 5, 3, 1}));
  BleuStatisticsSink started(BleuItemCounts{1, 1, 1, 1, 1, 1, 1, 1, 1});
  started.consume({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(started.finish(), (BleuItemCounts{2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(HashMapSize, CountsEntries) {
  EXPECT_EQ(hashMapSize(std::unordered_map<std::string, int>{}), 0);
  EXPECT_EQ(hashMapSize(std::map<int, double>{{1, 0.0}, {2, 0.0}, {3, 0.0}}), 3);
}

TEST(CharMatchFMeasure, IsFHalfOfTheSummedCounts) {
  // The F-measure is evaluated as ((b² + 1)·P)·(R / (b²·P + R)), like every F-measure of
  // the program; (2, 4, 0) shows the order in its last digit (the order (1 + b²)·P·R / D
  // gives 0.8333333333333334).
  struct Case {
    CharMatchCounts counts;
    double value;
  } cases[] = {
      {{3, 4, 6}, 0.5357142857142857}, {{0, 0, 0}, 1.0}, {{0, 5, 5}, 0.0},
      {{2, 0, 4}, 0.5555555555555556}, {{2, 4, 0}, 0.8333333333333333},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(charMatchFMeasure(c.counts), c.value)
        << c.counts.correct << "," << c.counts.expected << "," << c.counts.output;
  }
  EXPECT_EQ(addCharMatchCounts({1, 2, 3}, {10, 20, 30}), (CharMatchCounts{11, 22, 33}));
}

TEST(CharMatchCountsOfItem, CountsTheEditsOfOneLine) {
  // One edit expected (a -> b) and made: everything agrees.
  EXPECT_EQ(charMatchCountsOfItem(7, U"xa", U"xb", U"xb"), (CharMatchCounts{1, 1, 1}));
  // No edit made.
  EXPECT_EQ(charMatchCountsOfItem(1, U"\u00E9a", U"\u00E9b", U"\u00E9a"), (CharMatchCounts{0, 1, 0}));
}

TEST(MeanMetricError, NamesTheMetricsThatMeanSupports) {
  try {
    meanMetricError();
    FAIL() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Mean/ meta-metric defined only for MultiLabel-F1, WER and CER for the time being");
  }
}

}  // namespace
}  // namespace vantu
