#include "vantu/line_by_line/marking_spans.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"
#include "vantu/line_by_line/marked_line_by_line.hpp"

namespace vantu {
namespace {

using testing::expNamespace;
using testing::inColumn;
using testing::outNamespace;
using testing::shapeAtom;
using testing::textAtom;
using testing::word;

FeatureWithPValue ranked(Feature feature, double pValue) { return FeatureWithPValue{std::move(feature), pValue, 0.0, 1}; }

FactorExtraction plainCutting(std::optional<TabularHeader> header = std::nullopt) {
  return spanExtraction(FactorExtraction{std::nullopt, BlackBoxDebuggingOptions{}, nullptr, std::move(header)});
}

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
  EXPECT_EQ(map.at(shape), 0.25);
}

TEST(FieldSpans, DistinctWordsInFirstOccurrenceOrderMarkedUnderTheirOwnNamespace) {
  const FeaturePValueMap map =
      featureMapFromList({{word(outNamespace(), "b"), 1e-13}, {word(expNamespace(), "c"), 0.5},
                          {PeggedExistentialFactor{outNamespace(), shapeAtom("a")}, 1e-20}});
  const std::vector<LineSpan> spans = fieldSpans(map, plainCutting(), "out", "b a:b\t\tc  B:");
  EXPECT_EQ(spans, (std::vector<LineSpan>{MarkedSpan{1e-13, "b"}, UnmarkedSpan{"a"}, UnmarkedSpan{"c"},
                                          UnmarkedSpan{"B"}}));
  EXPECT_EQ(fieldSpans(map, plainCutting(), "exp", "c\r b\xc2\xa0"),
            (std::vector<LineSpan>{UnmarkedSpan{"c\r"}, UnmarkedSpan{"b\xc2\xa0"}}));
  EXPECT_EQ(fieldSpans(map, plainCutting(), "exp", "c"), (std::vector<LineSpan>{MarkedSpan{0.5, "c"}}));
  EXPECT_TRUE(fieldSpans(map, plainCutting(), "out", "").empty());
  EXPECT_TRUE(fieldSpans(map, plainCutting(), "out", " :\t: ").empty());
}

TEST(FieldSpans, OtherFactorsNeverShowWhateverTheOptions) {
  BlackBoxDebuggingOptions options;
  options.wordShapes = options.bigrams = options.numericalFeatures = true;
  const FactorExtraction cutting = spanExtraction(FactorExtraction{std::nullopt, options, nullptr, std::nullopt});
  const FeaturePValueMap map = featureMapFromList({{PeggedExistentialFactor{outNamespace(), shapeAtom("9")}, 1e-9}});
  EXPECT_EQ(fieldSpans(map, cutting, "out", "12 7 12"), (std::vector<LineSpan>{UnmarkedSpan{"12"}, UnmarkedSpan{"7"}}));
}

TEST(FieldSpans, WithATokenizerTheTokensAreTheWords) {
  const FactorExtraction cutting =
      spanExtraction(FactorExtraction{Tokenizer::V13a, BlackBoxDebuggingOptions{}, nullptr, std::nullopt});
  const FeaturePValueMap map = featureMapFromList({{word(outNamespace(), ","), 1e-4}});
  EXPECT_EQ(fieldSpans(map, cutting, "out", "a:b, c,"), (std::vector<LineSpan>{UnmarkedSpan{"a"}, UnmarkedSpan{":"},
                                                                            UnmarkedSpan{"b"}, MarkedSpan{1e-4, ","},
                                                                            UnmarkedSpan{"c"}}));
}

TEST(InputSpans, EachColumnUnderItsOwnReference) {
  const FeaturePValueMap map = featureMapFromList(
      {{word(inColumn(2), "x"), 1e-7}, {word(inColumn("second"), "y"), 1e-8}, {word(FeatureNamespace{"in"}, "z"), 0.0}});
  EXPECT_EQ(inputSpans(map, plainCutting(), "x z y\tx y x"),
            (std::vector<LineSpan>{UnmarkedSpan{"x"}, UnmarkedSpan{"z"}, UnmarkedSpan{"y"}, MarkedSpan{1e-7, "x"},
                                   UnmarkedSpan{"y"}}));
  // Named by the header, which pairs with the columns from the left.
  EXPECT_EQ(inputSpans(map, plainCutting(TabularHeader::fromNames({"first", "second"})), "x\ty x\tz"),
            (std::vector<LineSpan>{UnmarkedSpan{"x"}, MarkedSpan{1e-8, "y"}, UnmarkedSpan{"x"}}));
  EXPECT_TRUE(inputSpans(map, plainCutting(), "").empty());
}

TEST(MarkedRow, ScoreThenTheThreeColumnsByTabs) {
  const FeaturePValueMap map = featureMapFromList({{word(outNamespace(), "v"), 1e-13}});
  const LineRecordView record{"a\tb", "", "w v w", 7, 1.0};
  const SpanLineRecord spans = spanLineRecordOf(map, plainCutting(), record);
  std::string row;
  appendMarkedRow(row, plainChunkBytes, spans);
  EXPECT_EQ(row, "1.0\ta b\t\tw v");
  row.clear();
  appendMarkedRow(row, colour8ChunkBytes, spanLineRecordOf(map, plainCutting(), {"", "", "w v", 1, 0.25}));
  EXPECT_EQ(row, "0.25\t\t\t\x1b[0mw\x1b[0m\x1b[0m \x1b[0m\x1b[0m\x1b[31mv\x1b[0m");
}

}  // namespace
}  // namespace vantu
