/*
 * Pins the help texts, sample outputs and expected scores that metricDescription hands out, and
 * what isDescribedMetric and scoreExplanation make of a metric or its description. Two tables
 * drive most of the work: one compares the texts kind by kind, the other compares scores across
 * several betas, and both look the description up by metric value. The lookup yields an optional,
 * so a missing description ends a table test before it is dereferenced. Texts are compared
 * character for character, so a change of wording, spacing or line breaks in the library has to be
 * repeated here.
 */
#include "vantu/metrics/metric_descriptions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vantu/metrics/metric.hpp"

namespace vantu {
namespace {

// One row of the text table: the metric to look up and the four strings its description must hold.
// The score is left to the second test because it changes with beta, while the texts are checked
// here at beta 1.0.
struct TextsCase {
  Metric metric;
  std::string description;  // GLEU's ends with the article address, a setting of the build
  // Compared with formatDescription, closing newline included.
  std::string format;
  // One line per item, ended by a newline, because the listing pairs these lines with the expected
  // ones by position.
  std::string sampleOutput;
  // Ends without a newline, since scoreExplanation closes it with a parenthesis; empty for a kind
  // without a worked calculation, as with ProbabilisticMultiLabelFMeasure.
  std::string explanation;
};

TEST(MetricDescriptionsTest, TextsOfEveryDescribedKind) {
  const TextsCase cases[] = {
      {GLEU{},
       "For the GLEU score, we record all sub-sequences of\n"
       "1, 2, 3 or 4 tokens in output and target sequence (n-grams). We then\n"
       "compute a recall, which is the ratio of the number of matching n-grams\n"
       "to the number of total n-grams in the target (ground truth) sequence,\n"
       "and a precision, which is the ratio of the number of matching n-grams\n"
       "to the number of total n-grams in the generated output sequence. Then\n"
       "GLEU score is simply the minimum of recall and precision. This GLEU\n"
       "score's range is always between 0 (no matches) and 1 (all match) and\n"
       "it is symmetrical when switching output and target. According to\n"
       "the article, GLEU score correlates quite well with the BLEU\n"
       "metric on a corpus level but does not have its drawbacks for our per\n"
       "sentence reward objective.\n"
       "see: ",
       "In each line a there is a space sparated sequence of words.\n",
       "She has a black\n",
       "To find out GLEU score we first count number of tp (true positives) fp(false positives) and fn(false negatives).\n"
       "  We have 4 matching unigrams (\"She\", \"has\", \"a\", \"black\") , 3 bigrams (\"She has\", \"has a\", \"a black\"), 2 trigrams (\"She has a\", \"has a black\") and 1 tetragram (\"She has a black\"),\n"
       "so tp=10. We have no fp, therefore fp=0. There are 4 fn - (\"cat\", \"black cat\", \"a black cat\", \"has a black cat\").\n"
       "Now we have to calculate precision and recall:\n"
       "  Precision is tp / (tp+fp) = 10/(10+0) = 1,\n"
       "  recall is tp / (tp+fn) = 10 / (10+4) = 10/14 =~ 0.71428...\n"
       "  The GLEU score is min(precision,recall)=0.71428 "},
      {WER{},
       "WER (Word-Error Rate) is the number of word-level mistakes divided\n"
       "by the number of words in the expected output. Possible mistakes are\n"
       "deletions, insertions and substitions — as in the Levenshtein distance.\n",
       "In each line a there is a space sparated sequence of words.\n",
       "na ka huainaua e te atua te marama ko te awatea , a ko te pouri i huaina e ia ko te po\n"
       "a ko te ahiahi , ko ata , he ra ko kotahi\n",
       "The total length of expected output (in words) is 35. There are 3 errors\n"
       "(1 word substituted, 1 inserted, 1 deleted)  in the actual output. Hence,\n"
       "WER = (1+1+1) / 35 = 3 / 35 = 0.08571."},
      {CER{},
       "CER (Character-Error Rate) is the number of character-level mistakes divided\n"
       "by the total length of the expected output. Possible mistakes are\n"
       "deletions, insertions and substitions — as in the Levenshtein distance.\n",
       "Any text, whitespace and punctuation marks are also considered.\n",
       "esse esi perctp\n"
       "tabula rasai\n",
       "The total length of expected output (in characters) is 27. There are 4 errors\n"
       "(1 word substituted, 1 inserted, 1 deleted)  in the actual output. Hence,\n"
       "CER = (2+1+1) / 27 = 4 / 27 = 0.14814."},
      {SegmentAccuracy{},
       "Accuracy counted for segments, i.e. labels with positions.\n"
       "The percentage of labels in the ground truth retrieved in the actual output is returned.\n"
       "Accuracy is calculated separately for each item and then averaged.\n",
       "Labels can be any strings (without spaces), whereas is a list of\n"
       "1-based indexes or spans separated by commas (spans are inclusive\n"
       "ranges, e.g. \"10-14\"). For instance, \"foo:bar:2,4-7,10\" is a\n"
       "label \"foo:bar\" for positions 2, 4, 5, 6, 7 and 10. Note that no\n"
       "overlapping segments can be returned (evaluation will fail in\n"
       "such a case).\n",
       "N:1-4 V:5-6 N:8-10 V:12-13 A:15-17\n"
       "N:1-4 V:6-7 A:9-13\n",
       "Out of 4 segments in the expected output for the first item, 3 were retrieved correcly (accuracy is 3/4=0.75).\n"
       "The second item was retrieved perfectly (accuracy is 1.0). Hence, the average is (0.75+1.0)/2=0.875."},
      {SoftFMeasure{1.0},
       "\"Soft\" F-measure on intervals, i.e. partial \"hits\" are considered. For instance,\n"
       "if a label `foo` is expected for the span 2-9 and this label is returned but with\n"
       "the span 8-12, it is counted as 2/8=0.25 instead of 0 or 1 when precision/recall counts\n"
       "are gathered.\n",
       "Each line is a sequence of entities separated by spaces, each entity is of\n"
       "the form LABEL:SPAN, where LABEL is any label and SPAN is defined using single integers, intervals or such\n"
       "units separated with commas.\n",
       "inwords:1-4\n"
       "inwords:1-3 indigits:5\n",
       "We have a partial (0.75) success for the entity `inwords:1-4`, hence Recall = 0.75/1 = 0.75,\n"
       "Precision = (0 + 0.75 + 0) / 3 = 0.25, so F-score = 0.375"},
      {ProbabilisticMultiLabelFMeasure{1.0},
       "F-measure generalised so that labels could annotated with probabilities and the quality\n"
       "of probabilities is assessed as well. It is calculated as the harmonic mean of calibration and recall\n"
       "where calibration measures the quality of probabilities (how well they are calibrated, e.g.\n"
       "if we have 10 items with probability 0.5 and 5 of them are correct, then the calibration\n"
       "is perfect.\n",
       "In each line a number of labels (entities) can be given. A label probability\n"
       "can be provided with a colon (e.g. \"foo:0.7\"). By default, 1.0 is assumed.\n",
       "first-name/1:0.8 surname/3:1.0\n"
       "surname/1:0.4\n"
       "first-name/3:0.9\n",
       ""},
      {Soft2DFMeasure{1.0},
       "\"Soft\" F-measure on rectangles, i.e. precision and recall is calculated for areas. For instance,\n"
       "if a label `foo` is expected for the rectangle (0, 0)-(100, 200) and this label is returned but with\n"
       "the span (50, 100)-(150, 150), it is treated as recall=1/8 and precision=1/2. For each item (line) F-score\n"
       "is evaluated separately and finally averaged.\n",
       "Each line is a sequence of entities separated by spaces, each entity is of\n"
       "the form LABEL:PAGE/X0,Y0,X1,Y1 where LABEL is any label, page is the page number (starting from 1) and\n"
       "(X0, Y0) and (X1, Y1) are clipping corners.\n",
       "foo:3/250,130,340,217\n"
       "bar:1/0,0,100,200 foo:1/40,50,1000,1000 bar:1/400,600,1000,1000\n",
       "The F-score for the first item is 0 (the entity was found in the completely wrong place).\n"
       "As far as the second item is concerned, the total area that covered by the output is 50*150+600*400=247500.\n"
       "Hence, recall is 247500/902500=0.274 and precision - 247500/(20000+912000+240000)=0.211. Therefore, the F-score\n"
       "for the second item is 0.238 and the F-score for the whole set is (0 + 0.238)/2 = 0.119."},
  };
  for (const TextsCase& c : cases) {
    // Names the metric in a failure message, since the assertions below are the same for each row.
    SCOPED_TRACE(showMetric(c.metric));
    const std::optional<MetricDescription> description = metricDescription(c.metric);
    // A failed ASSERT leaves the test function at once, so the dereferences below do not meet an
    // empty optional; the rows after a failing one are then not checked.
    ASSERT_TRUE(description.has_value());
    // The tail of the GLEU text varies with the build, so equality is replaced by a check of both
    // ends.
    if (std::holds_alternative<GLEU>(c.metric)) {
      EXPECT_TRUE(description->description.starts_with(c.description));
      EXPECT_TRUE(description->description.ends_with("\n"));
      // The extra 1 is the final newline, so a strictly greater size means that something stands
      // between the fixed prefix and that newline. With a prefix of n characters, a size of n + 1
      // fails and n + 2 is the shortest that passes.
      EXPECT_GT(description->description.size(), c.description.size() + 1);
    } else {
      EXPECT_EQ(description->description, c.description);
    }
    EXPECT_EQ(description->formatDescription, c.format);
    EXPECT_EQ(description->sampleOutput, c.sampleOutput);
    EXPECT_EQ(description->explanation, c.explanation);
  }
}

TEST(MetricDescriptionsTest, ExpectedScoresOfTheListedBetas) {
  const struct {
    Metric metric;
    // GLEU has the full precision of 10/14, but WER and CER hold the five decimals of their
    // explanations: 0.08571 rather than 3/35 = 0.085714...
    double value;
  } cases[] = {
      {GLEU{}, 0.7142857142857143},
      {WER{}, 0.08571},
      {CER{}, 0.14814},
      {SegmentAccuracy{}, 0.875},
      {SoftFMeasure{1.0}, 0.375},
      {SoftFMeasure{2.0}, 0.5357142857142857},
      {SoftFMeasure{0.25}, 0.2602040816326531},
      {SoftFMeasure{0.0}, 0.25},  // beta 0: the precision alone
      {ProbabilisticMultiLabelFMeasure{1.0}, 0.6658576764395444},
      {ProbabilisticMultiLabelFMeasure{2.0}, 0.6713131090200213},
      {ProbabilisticMultiLabelFMeasure{0.25}, 0.6579941529788639},
      {Soft2DFMeasure{1.0}, 0.11959046246082193},
      {Soft2DFMeasure{2.0}, 0.12972642185170002},
      {Soft2DFMeasure{0.25}, 0.10726544995438093},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(showMetric(c.metric));
    const std::optional<MetricDescription> description = metricDescription(c.metric);
    ASSERT_TRUE(description.has_value());
    // Doubles are compared exactly, without a tolerance, so a score that lands on a neighbouring
    // double fails.
    EXPECT_EQ(description->expectedScore, c.value);
  }
}

// The decision rests on the kind: betas 0.5 and 3.0 are absent from the score table above and
// still count as described.
TEST(MetricDescriptionsTest, OnlyTheSevenKindsAreDescribedWhateverTheirBeta) {
  EXPECT_TRUE(isDescribedMetric(SoftFMeasure{0.5}));
  EXPECT_TRUE(isDescribedMetric(Soft2DFMeasure{3.0}));
  // Relatives of described kinds with similar names are kinds of their own and do not inherit a
  // description.
  EXPECT_FALSE(isDescribedMetric(ProbabilisticSoftFMeasure{1.0}));
  EXPECT_FALSE(isDescribedMetric(MultiLabelFMeasure{1.0}));
  EXPECT_FALSE(isDescribedMetric(BLEU{}));
  EXPECT_FALSE(isDescribedMetric(FLCFMeasure{1.0}));
  // Wrapping in Mean loses the description: WER alone has one, its mean does not.
  EXPECT_FALSE(isDescribedMetric(Mean{Metric{WER{}}}));
}

// scoreExplanation supplies the leading newline and the parentheses itself, so its result can be
// appended straight after the score.
TEST(MetricDescriptionsTest, ExplanationIsPutInParenthesesOnALineOfItsOwn) {
  // The explanation does not follow beta: at 2.0 it is the same text as at 1.0, with the working
  // that ends in 0.375, while the stored score for beta 2.0 is 0.5357.
  EXPECT_EQ(scoreExplanation(*metricDescription(SoftFMeasure{2.0})),
            "\n(We have a partial (0.75) success for the entity `inwords:1-4`, hence Recall = 0.75/1 = "
            "0.75,\nPrecision = (0 + 0.75 + 0) / 3 = 0.25, so F-score = 0.375)");
  // An empty explanation gives an empty string, not an empty pair of parentheses.
  EXPECT_EQ(scoreExplanation(*metricDescription(ProbabilisticMultiLabelFMeasure{1.0})), "");
}

}  // namespace
}  // namespace vantu
