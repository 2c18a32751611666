/*
 * Tests what the metrics compute for a single item, before anything is combined over a data set.
 * Most checks go through stepOn, which parses the expected and output texts as the metric kind
 * does and passes both values to that kind's step, so parsing and scoring are tested together.
 * Other checks call a scoring function directly, for values that the parsers refuse or to isolate
 * one rule. The multi-label tests also compare the counting of equal keys with the general
 * assignment, which has to give the same total.
 */
#include "vantu/metrics/per_item_steps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/utf8.hpp"
#include "vantu/metrics/metric_kinds.hpp"
#include "vantu/metrics/precision_recall.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

// Alternative 0 of a parse result is the parsed value. The EXPECT lines name the text that failed
// to parse; std::get<0> then throws, so the step never runs on a missing value.
template <typename Tag>
auto stepOn(const Tag& tag, std::string_view expected, std::string_view output) {
  const auto e = KindTraits<Tag>::parseExpected(expected);
  const auto o = KindTraits<Tag>::parseOutput(output);
  EXPECT_EQ(e.index(), 0u) << expected;
  EXPECT_EQ(o.index(), 0u) << output;
  return perItemStep(tag)(std::get<0>(e), std::get<0>(o));
}

TEST(NumericSteps, ErrorsLogLossAndSmape) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double value;
    double expected;
  };
  // The values are computed while the table is built, so a parse failure shows up before any row
  // is compared. RMSE and MSE both give 4 for 3 and 1, as the step yields the squared error and
  // takes no root. SMAPE divides the absolute difference by the sum of the absolute values: 1 / (2
  // + 1) for 2 and 1, 2 / 2 for 1 and -1, with 0 for two zeros.
  const Case cases[] = {
      {"RMSE 3 1", stepOn(SARMSE{}, "3.0", "1.0"), 4.0},
      {"MSE 3 1", stepOn(SAMSE{}, "3", "1"), 4.0},
      {"MAE 3 1", stepOn(SAMAE{}, "3", "1"), 2.0},
      {"SMAPE 0 0", stepOn(SASMAPE{}, "0", "0"), 0.0},
      {"SMAPE 1 -1", stepOn(SASMAPE{}, "1", "-1"), 1.0},
      {"SMAPE 2 1", stepOn(SASMAPE{}, "2", "1"), 1.0 / 3.0},
      {"LogLoss 1 0.5", stepOn(SALogLoss{}, "1", "0.5"), std::log(2.0)},
      {"LogLoss 0.5 0.9 is the negative class", stepOn(SALogLoss{}, "0.5", "0.9"), -std::log(1.0 - 0.9)},
      {"LogLoss 2 clamped", stepOn(SALikelihood{}, "2.0", "0.5"), std::log(2.0)},
      {"LogLoss 1 0", stepOn(SALogLoss{}, "1", "0"), inf},
      {"LogLoss 0 0", stepOn(SALogLoss{}, "0", "0"), 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.value, c.expected) << c.name;
  EXPECT_TRUE(std::isnan(smapeOfPair({std::nan(""), 1.0})));
  // The step is called directly because the number reader refuses the text "NaN".
  EXPECT_TRUE(std::isnan(KindTraits<SARMSE>().step(std::nan(""), 1.0)));
}

TEST(AccuracyOfPair, DistributionThenZeroOneNumbersThenText) {
  struct Case {
    const char* expected;
    const char* output;
    double score;
  };
  // The word with the highest log probability stands for a distribution, so "dog:-0.1 cat:-2.3"
  // answers dog. For an expected 0 or 1, the output is a probability with its threshold at 0.5,
  // and numbers outside 0 to 1 score 0 for either class. 0.49999999 is 1e-8 below 0.5, where
  // single-precision numbers are about 3e-8 apart, so 0.5 is the nearest.
  const Case cases[] = {
      {"1", "0.5", 1.0},
      {"1", "0.73", 1.0},
      {"1", "1", 1.0},
      {"1", "0.4999", 0.0},
      {"1", "1.2", 0.0},
      {"1", "0.49999999", 1.0},  // rounds to 0.5 in single precision
      {"1", "+0.7", 0.0},        // no plus sign
      {"1", "cat", 0.0},
      {"0", "0", 1.0},
      {"0", "0.49", 1.0},
      {"0", "0.5", 0.0},
      {"0", "-0.1", 0.0},
      {"cat", "cat", 1.0},
      {"cat", "dog", 0.0},
      {"", "", 1.0},
      {"cat", "dog:-0.1 cat:-2.3", 0.0},
      {"cat", "dog:-2.3 cat:-0.1", 1.0},
      {"cat", "cat:-0.5 dog:-0.5", 0.0},  // dog is the greater word
      {"cat", ":-0.1", 0.0},               // no specific word
      {"a:b c", "a:b c", 1.0},             // not a distribution: texts compared
      {"1", "1:-0.5", 1.0},                // the distribution's word, not a number
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accuracyOfPair(c.expected, c.output), c.score) << c.expected << " / " << c.output;
  }
  // Through the kind, both items are trimmed first.
  EXPECT_EQ(stepOn(SAAccuracy{}, " cat\t", "cat "), 1.0);
}

TEST(CountSteps, FMeasureMacroFAndEditDistances) {
  // The triple holds matched, expected and obtained, in that order: an expected positive that was
  // missed adds only to the second count, a false alarm only to the third.
  EXPECT_EQ(fMeasureItemCounts(true, true), CountTriple(1, 1, 1));
  EXPECT_EQ(fMeasureItemCounts(true, false), CountTriple(0, 1, 0));
  EXPECT_EQ(fMeasureItemCounts(false, true), CountTriple(0, 0, 1));
  EXPECT_EQ(fMeasureItemCounts(false, false), CountTriple(0, 0, 0));
  EXPECT_EQ(stepOn(SAFMeasure{}, "1", "0.7"), CountTriple(1, 1, 1));

  // The first class is set only when both sides agree. An output distribution that names no word,
  // such as ":-1", leaves the obtained class empty as well.
  EXPECT_EQ(stepOn(SAMacroFMeasure{}, "a", "a"), (ClassesInvolved{"a", "a", "a"}));
  EXPECT_EQ(stepOn(SAMacroFMeasure{}, "a", "b"), (ClassesInvolved{std::nullopt, "a", "b"}));
  EXPECT_EQ(stepOn(SAMacroFMeasure{}, "a", ":-1"), (ClassesInvolved{std::nullopt, "a", std::nullopt}));

  // Each pair is the edit distance and the length of the expected side. An empty expected text
  // against two words gives 2 errors over length 0, so whoever divides has to handle the zero.
  EXPECT_EQ(stepOn(SAWER{}, "a b c", "a c"), CountPair(1, 3));
  EXPECT_EQ(stepOn(SAWER{}, "", "x y"), CountPair(2, 0));
  EXPECT_EQ(stepOn(SACER{}, "a b", "ab"), CountPair(1, 3));  // the space is a character
}

TEST(TokenAccuracy, SkipsStarsAndAcceptsAlternatives) {
  struct Case {
    const char* expected;
    const char* output;
    CountPair counts;
  };
  // An expected "*" leaves its position out of both counts: "a * c" against "a b d" is one hit out
  // of 2. The star has this meaning only as the whole expected token; in "a*", among alternatives
  // as in "*;b", or in the output, it is plain text. "x;" accepts x or an empty token, so z
  // misses.
  const Case cases[] = {
      {"a * c", "a b d", {1, 2}},
      {"x;y", "y", {1, 1}},
      {"x;", "z", {0, 1}},
      {"", "", {0, 0}},
      {"*", "anything", {0, 0}},
      {"a*", "a*", {1, 1}},
      {"*;b", "*", {1, 1}},
      {"a", "*", {0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokenAccuracyItemCounts(parseTokens(c.expected), parseTokens(c.output)), c.counts)
        << c.expected << " / " << c.output;
    EXPECT_EQ(stepOn(SATokenAccuracy{}, c.expected, c.output).counts(), c.counts);
  }
}

TEST(TokenAccuracy, MismatchRaisedWhenTheCountsAreUsed) {
  EXPECT_THROW(tokenAccuracyItemCounts({"a", "b"}, {"a"}), VantuException);
  // The step returns a value that remembers the mismatch, and the exception comes only from
  // counts(). Code that never asks for the counts therefore sees no error.
  const TokenAccuracyCounts value = stepOn(SATokenAccuracy{}, "a b", "a");  // no throw yet
  try {
    value.counts();
    FAIL() << "no error";
  } catch (const VantuException& e) {
    EXPECT_STREQ(e.what(), "wrong number of tokens");
    EXPECT_TRUE(std::holds_alternative<failure::OtherException>(e.exceptionCase()));
  }
}

TEST(ModuleSteps, PassTheItemsInOrder) {
  // BLEU: the last three statistics are the output n-gram counts.
  const BleuItemCounts bleu = stepOn(SABLEU{}, "a b c\tx", "a b");
  EXPECT_EQ(bleu[5], 2);
  EXPECT_EQ(bleu[6], 1);
  EXPECT_EQ(bleu[7], 0);
  EXPECT_EQ(bleu[8], 0);
  const BleuItemCounts empty = stepOn(SABLEU{}, "a", "");
  EXPECT_EQ(empty[5] + empty[6] + empty[7] + empty[8], 0);

  // B-X I-X is one entity over two tokens and B-Y is another, hence 2 on each side. The part after
  // the slash takes part in the comparison here, while the Labels kind ignores it.
  EXPECT_EQ(stepOn(SABIOF1{}, "B-X I-X O B-Y", "B-X I-X O B-Y"), CountTriple(2, 2, 2));
  EXPECT_EQ(stepOn(SABIOF1{}, "B-X/v1", "B-X/v2"), CountTriple(0, 1, 1));
  EXPECT_EQ(stepOn(SABIOF1Labels{}, "B-X/v1", "B-X/v2"), CountTriple(1, 1, 1));

  EXPECT_EQ(stepOn(SAMultiLabelFMeasure{SExactMatch{}}, "a b", "b c"), WeightedTriple(1.0, 2, 2));
  // The segment reader refuses repeated segments; the ratio itself counts them.
  const Annotation segment = std::get<0>(parseSegmentsItem("A:1-2")).front();
  // Calling the step directly gets past the segment reader. One of the two equal expected segments
  // finds a partner, so the ratio is 1/2.
  EXPECT_EQ(KindTraits<SASegmentAccuracy>().step({segment, segment}, {segment}), 0.5);
  EXPECT_EQ(stepOn(SASegmentAccuracy{}, "A:1-2 B:3", "B:3"), 0.5);
  // With no expected segment the ratio is 0/0, and this NaN is passed on instead of being replaced
  // by a score.
  EXPECT_TRUE(std::isnan(stepOn(SASegmentAccuracy{}, "", "A:1-2")));

  // Two overlapping output annotations zero the coverage.
  EXPECT_EQ(stepOn(SAFLCFMeasure{}, "A:1-3", "A:1-2 A:2-3"), CoverageQuadruple(0.0, 0.0, 1, 2));
  // Positions 1-2 cover 2 of the 4 expected positions, giving 0.5, while all of the output lies
  // inside the expected range, giving 1.0.
  EXPECT_EQ(stepOn(SAFLCFMeasure{}, "A:1-4", "A:1-2"), CoverageQuadruple(0.5, 1.0, 1, 1));

  // Rectangle edges are inclusive: 0 to 9 both ways is 10 x 10 = 100, and 0 to 4 by 0 to 9 is 5 x
  // 10 = 50. The smaller one lies wholly inside the larger, so the common area is 50 as well.
  const AreaTriple areas = stepOn(SASoft2DFMeasure{}, "1/0,0,9,9", "1/0,0,4,9");
  EXPECT_EQ(std::get<0>(areas), 50);
  EXPECT_EQ(std::get<1>(areas), 100);
  EXPECT_EQ(std::get<2>(areas), 50);

  const ProbabilisticMatchCounts probabilistic =
      stepOn(SAProbabilisticMultiLabelFMeasure{}, "a b", "b:0.8 c:0.3");
  EXPECT_EQ(probabilistic.matchScores, (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(probabilistic.probabilities, (std::vector<double>{0.8, 0.3}));
  EXPECT_EQ(probabilistic.expectedCount, 2u);

  // This kind keeps the blanks around an item, so " a " and "a" would be different labels; the
  // next one trims both sides.
  EXPECT_EQ(stepOn(SANMI{}, " a ", "b"), TextPair(" a ", "b"));
  EXPECT_EQ(stepOn(SALogLossHashed{}, " a ", "b:-1 "), TextPair("a", "b:-1"));
  EXPECT_EQ(stepOn(SAPearson{}, "1", "2"), NumberPair(1.0, 2.0));
  // a is found at rank 1 (1/1) and b at rank 3 (2/3); the sum is divided by the 2 expected items.
  EXPECT_DOUBLE_EQ(stepOn(SAMAP{}, "a\tb", "a\tc\tb"), (1.0 + 2.0 / 3.0) / 2.0);
}

MatchingSpecification cut(MatchingSpecification inner) { return CutLabel{std::move(inner)}; }
MatchingSpecification smart(MatchingSpecification inner) { return SmartMatch{std::move(inner)}; }
MatchingSpecification harden(MatchingSpecification inner) { return Harden{std::move(inner)}; }

TEST(MultiLabelItemCounts, ZeroOneMatchingCountsTheCommonKeysAsTheAssignmentWould) {
  const std::optional<std::size_t> none;
  // cuts is the number of times a label is cut at "=" before plain equality decides the match;
  // each cut() around ExactMatch adds one. An empty value means that equality of keys cannot
  // replace the score, as with fuzzy matching or smart around a cut.
  const struct {
    MatchingSpecification specification;
    std::optional<std::size_t> cuts;
  } cases[] = {
      {ExactMatch{}, 0},
      {cut(ExactMatch{}), 1},
      {cut(cut(ExactMatch{})), 2},
      {smart(ExactMatch{}), 0},
      {harden(ExactMatch{}), 0},
      {harden(cut(ExactMatch{})), 1},
      {smart(harden(ExactMatch{})), 0},
      {FuzzyMatch{}, none},
      {harden(FuzzyMatch{}), none},
      {smart(cut(ExactMatch{})), none},
      {cut(FuzzyMatch{}), none},
  };
  // Labels that differ only after "=", only by case, or only by their bad bytes (which
  // all read as U+FFFD).
  const std::vector<std::string> alphabet{"a", "A", "a=b", "x=b", "x=a=b", "=b", "ą", "\xff", "\xfe", "7", ""};
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same labels on each
  // run. The draws use the bits from 16 up because the lowest bits of such a generator repeat
  // after short periods.
  std::uint32_t seed = 12345;
  const auto randomLabels = [&] {
    TokenList labels;
    seed = seed * 1103515245u + 12345u;
    // Lists have 0 to 8 labels drawn from 11, so empty lists and repeated labels both come up
    // often. Repeats matter: a label occurring twice on one side and once on the other may match
    // only once.
    for (std::uint32_t n = (seed >> 16) % 9; n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      labels.push_back(alphabet[(seed >> 16) % alphabet.size()]);
    }
    return labels;
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalityKeyCuts(c.specification), c.cuts);
    for (int round = 0; round < 300; ++round) {
      const TokenList expected = randomLabels();
      const TokenList output = randomLabels();
      std::vector<std::u32string> e, o;
      for (const std::string& label : expected) e.push_back(support::decodeUtf8Lenient(label));
      for (const std::string& label : output) o.push_back(support::decodeUtf8Lenient(label));
      const auto score = [&c](const std::u32string& a, const std::u32string& b) {
        return labelMatchScore(c.specification, a, b);
      };
      // The right-hand side scores decoded labels pair by pair and solves the full assignment,
      // which makes it an independent check on the shortcut through keys.
      EXPECT_EQ(std::get<0>(multiLabelItemCounts(c.specification, expected, output)), bestMatchingWeight(score, e, o));
    }
  }
}

TEST(MultiLabelItemCounts, ExactMatchingOfALongLineNeedsNoMatrix) {
  // 200,000 labels a side: a dense assignment matrix would need 320 GB.
  TokenList expected, output;
  // Expected labels run from l0 to l199999 and output labels from l50000 to l249999, so the
  // 150,000 from l50000 to l199999 are common. No label contains "=", so cutting gives the same
  // counts.
  for (int i = 0; i < 200'000; ++i) {
    expected.push_back("l" + std::to_string(i));
    output.push_back("l" + std::to_string(i + 50'000));
  }
  EXPECT_EQ(multiLabelItemCounts(ExactMatch{}, expected, output), WeightedTriple(150'000.0, 200'000, 200'000));
  EXPECT_EQ(multiLabelItemCounts(cut(ExactMatch{}), expected, output), WeightedTriple(150'000.0, 200'000, 200'000));
}

TEST(PerLineScores, ErrorRateAndMultiLabelFMeasure) {
  // With an expected length of zero the rate is 1.0, even for 3 errors; otherwise it is errors
  // over length, 1/4 in the next line.
  EXPECT_EQ(lineErrorRate(3, 0), 1.0);
  EXPECT_EQ(lineErrorRate(1, 4), 0.25);
  // Two of three labels match on both sides, so precision and recall are both 2/3, and so is their
  // F-measure.
  EXPECT_EQ(lineMultiLabelFMeasure(1.0, ExactMatch{}, {"a", "b", "c"}, {"a", "b", "d"}), 0.6666666666666666);
  EXPECT_EQ(lineMultiLabelFMeasure(1.0, ExactMatch{}, {"x"}, {}), 0.0);
  EXPECT_EQ(lineMultiLabelFMeasure(1.0, ExactMatch{}, {}, {"x"}), 0.0);
  // Two empty lists agree perfectly, so the score is 1.0 whatever the beta; if only one side is
  // empty, it is 0.0.
  for (double beta : {1.0, 2.0, 0.25, 0.5}) EXPECT_EQ(lineMultiLabelFMeasure(beta, ExactMatch{}, {}, {}), 1.0);
}

}  // namespace
}  // namespace vantu
