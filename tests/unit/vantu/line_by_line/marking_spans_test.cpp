/*
 * Checks how texts are cut into distinct words and how each word gets the p-value of its factor.
 * Ranked features are first reduced to a map from factor to p-value. SpanCutting then looks up the
 * words of a field, or of each input column, in that map under their own namespace. Helpers with
 * fresh lists serve the single-field tests, while the last test reuses its lists to show that
 * nothing is carried over from one record to the next.
 */
#include "vantu/line_by_line/marking_spans.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"

namespace vantu {
namespace {

using testing::expNamespace;
using testing::inColumn;
using testing::outNamespace;
using testing::shapeAtom;
using testing::textAtom;
using testing::word;

// Only the feature and the p-value matter to these tests; the last two values are the same for all
// features.
FeatureWithPValue ranked(Feature feature, double pValue) { return FeatureWithPValue{std::move(feature), pValue, 0.0, 1}; }

FactorExtraction plainCutting(std::optional<TabularHeader> header = std::nullopt) {
  return FactorExtraction{std::nullopt, BlackBoxDebuggingOptions{}, nullptr, std::move(header)};
}

std::vector<LineSpan> fieldSpans(const FeaturePValueMap& map, const FactorExtraction& extraction,
                                 std::string_view ns, std::string_view text) {
  std::vector<PeggedFactor> scratch;
  std::vector<LineSpan> spans;
  SpanCutting(map, extraction).appendFieldSpans(ns, text, scratch, spans);
  return spans;
}

std::vector<LineSpan> inputSpans(const FeaturePValueMap& map, const FactorExtraction& extraction,
                                 std::string_view input) {
  std::vector<PeggedFactor> scratch;
  std::vector<LineSpan> spans;
  SpanCutting(map, extraction).appendInputSpans(input, scratch, spans);
  return spans;
}

// Two of the five features get into the map. The bigram is unary but has two atoms, the Cartesian
// feature joins two factors, and the numerical one has no word or shape to look up.
TEST(FeaturePValueMapOf, OnlyUnaryFeaturesOfOneAtomMark) {
  const PeggedExistentialFactor cat = word(expNamespace(), "cat");
  const PeggedExistentialFactor shape{outNamespace(), shapeAtom("Aa")};
  const PeggedExistentialFactor bigram{outNamespace(), BigramFactor{TextFactor{"a"}, TextFactor{"b"}}};
  const std::vector<FeatureWithPValue> worst{
      ranked(UnaryFeature{cat}, 1e-9),
      ranked(UnaryFeature{bigram}, 1e-8),
      ranked(CartesianFeature{cat, shape}, 1e-7),
      ranked(NumericalFeature{outNamespace(), NumericalKind::LengthOf, ValueDirection::Big}, 1e-6),
      ranked(UnaryFeature{shape}, 0.25),
  };
  EXPECT_EQ(markableFactorOfPair(worst[0]), (std::pair{cat, 1e-9}));
  EXPECT_EQ(markableFactorOfPair(worst[1]), std::nullopt);
  EXPECT_EQ(markableFactorOfPair(worst[2]), std::nullopt);
  EXPECT_EQ(markableFactorOfPair(worst[3]), std::nullopt);
  const FeaturePValueMap map = featurePValueMapOf(worst);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(cat), 1e-9);
  // A p-value as weak as 0.25 is kept: the map sets no threshold, and how strongly a span shows is
  // settled when it is rendered.
  EXPECT_EQ(map.at(shape), 0.25);
}

TEST(FieldSpans, DistinctWordsInFirstOccurrenceOrderMarkedUnderTheirOwnNamespace) {
  // Of these entries only "b" can mark a word of the output: "c" is listed under the expected
  // namespace, and the shape "a" is a different factor from the word "a".
  const FeaturePValueMap map =
      featureMapFromList({{word(outNamespace(), "b"), 1e-13}, {word(expNamespace(), "c"), 0.5},
                          {PeggedExistentialFactor{outNamespace(), shapeAtom("a")}, 1e-20}});
  // Spaces, tabs and colons all separate, and runs of them give no empty words. The second "b" is
  // dropped as a repeat, while "B" stays because case counts.
  const std::vector<LineSpan> spans = fieldSpans(map, plainCutting(), "out", "b a:b\t\tc  B:");
  EXPECT_EQ(spans, (std::vector<LineSpan>{MarkedSpan{1e-13, "b"}, UnmarkedSpan{"a"}, UnmarkedSpan{"c"},
                                          UnmarkedSpan{"B"}}));
  // A carriage return and a no-break space do not separate. They stay part of the word, so "c\r"
  // is not the marked word "c".
  EXPECT_EQ(fieldSpans(map, plainCutting(), "exp", "c\r b\xc2\xa0"),
            (std::vector<LineSpan>{UnmarkedSpan{"c\r"}, UnmarkedSpan{"b\xc2\xa0"}}));
  EXPECT_EQ(fieldSpans(map, plainCutting(), "exp", "c"), (std::vector<LineSpan>{MarkedSpan{0.5, "c"}}));
  EXPECT_TRUE(fieldSpans(map, plainCutting(), "out", "").empty());
  // Text made of separators alone gives no spans, just as empty text does.
  EXPECT_TRUE(fieldSpans(map, plainCutting(), "out", " :\t: ").empty());
}

TEST(FieldSpans, OtherFactorsNeverShowWhateverTheOptions) {
  BlackBoxDebuggingOptions options;
  // These options switch on further kinds of factor, yet the spans must still be the plain words.
  options.wordShapes = options.bigrams = options.numericalFeatures = true;
  const FactorExtraction cutting{std::nullopt, options, nullptr, std::nullopt};
  // The shape is in the map with a strong p-value, but "12" and "7" stay unmarked, because a span
  // is looked up as a word only.
  const FeaturePValueMap map = featureMapFromList({{PeggedExistentialFactor{outNamespace(), shapeAtom("9")}, 1e-9}});
  EXPECT_EQ(fieldSpans(map, cutting, "out", "12 7 12"), (std::vector<LineSpan>{UnmarkedSpan{"12"}, UnmarkedSpan{"7"}}));
}

TEST(FieldSpans, WithATokenizerTheTokensAreTheWords) {
  const FactorExtraction cutting{Tokenizer::V13a, BlackBoxDebuggingOptions{}, nullptr, std::nullopt};
  const FeaturePValueMap map = featureMapFromList({{word(outNamespace(), ","), 1e-4}});
  // The tokenizer decides the cuts here, so the colon is a span of its own instead of a separator.
  // The comma is marked at its first occurrence, and the one after "c" is dropped as a repeat.
  EXPECT_EQ(fieldSpans(map, cutting, "out", "a:b, c,"), (std::vector<LineSpan>{UnmarkedSpan{"a"}, UnmarkedSpan{":"},
                                                                            UnmarkedSpan{"b"}, MarkedSpan{1e-4, ","},
                                                                            UnmarkedSpan{"c"}}));
}

TEST(InputSpans, EachColumnUnderItsOwnReference) {
  // Three ways to refer to the input: by column number, by column name and as a whole. Without a
  // header only the number can match, so "y" and "z" stay unmarked below.
  const FeaturePValueMap map = featureMapFromList(
      {{word(inColumn(2), "x"), 1e-7}, {word(inColumn("second"), "y"), 1e-8}, {word(FeatureNamespace{"in"}, "z"), 0.0}});
  // Repeats are dropped within a column but not across columns: "x" appears once for each, and
  // only the one in column 2 is marked.
  EXPECT_EQ(inputSpans(map, plainCutting(), "x z y\tx y x"),
            (std::vector<LineSpan>{UnmarkedSpan{"x"}, UnmarkedSpan{"z"}, UnmarkedSpan{"y"}, MarkedSpan{1e-7, "x"},
                                   UnmarkedSpan{"y"}}));
  // Named by the header, which pairs with the columns from the left.
  EXPECT_EQ(inputSpans(map, plainCutting(TabularHeader::fromNames({"first", "second"})), "x\ty x\tz"),
            (std::vector<LineSpan>{UnmarkedSpan{"x"}, MarkedSpan{1e-8, "y"}, UnmarkedSpan{"x"}}));
  EXPECT_TRUE(inputSpans(map, plainCutting(), "").empty());
}

TEST(SpanCutting, TheThreeTextsAndTheScoreIntoReusedLists) {
  const FeaturePValueMap map = featureMapFromList({{word(outNamespace(), "v"), 1e-13}});
  const SpanCutting cutting(map, plainCutting());
  std::vector<PeggedFactor> scratch;
  SpanLineRecord record;
  // Fills all three lists, so that leftovers would show after the next cut.
  cutting.cut({"a\tb a", "e", "w v w", 7, 1.0}, scratch, record);
  // The second cut must replace the contents: the empty expected text leaves an empty list, not
  // the "e" from before.
  cutting.cut({"c", "", "v", 8, 0.25}, scratch, record);
  EXPECT_EQ(record.inputSpans, (std::vector<LineSpan>{UnmarkedSpan{"c"}}));
  EXPECT_TRUE(record.expectedSpans.empty());
  EXPECT_EQ(record.outputSpans, (std::vector<LineSpan>{MarkedSpan{1e-13, "v"}}));
  EXPECT_EQ(record.score, 0.25);
}

}  // namespace
}  // namespace vantu
