/*
 * Checks the facts about a metric that validation draws on: whether the expected and input columns
 * are fixed, which output line is best for a given expected line, and which score is the best
 * possible. The questions are answered from the metric value, and a Mean gets the answer of the
 * metric it wraps. Building the best line can fail, since ClippEU has to parse the expected line
 * first; UnreadableExpectedLine reports that.
 */
#include "vantu/metrics/metric_validation_facts.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vantu/metrics/metric.hpp"

namespace vantu {
namespace {

Metric mean(Metric inner) { return Mean{std::move(inner)}; }
Metric multiLabel(double beta, MatchingSpecification spec = ExactMatch{}) {
  return MultiLabelFMeasure{beta, std::move(spec)};
}

// The two answers are independent: BLEU, GLEU and MAP free the expected column, the soft measures
// free the input, and ProbabilisticMultiLabelFMeasure frees neither. Beta makes no difference for
// SoftFMeasure.
TEST(MetricFacts, FixedColumns) {
  struct Case {
    Metric metric;
    bool expectedFixed;
    bool inputFixed;
  };
  const Case cases[] = {
      {BLEU{}, false, true},
      {GLEU{}, false, true},
      {MAP{}, false, true},
      {mean(MAP{}), false, true},
      {mean(mean(BLEU{})), false, true},
      {SoftFMeasure{1.0}, true, false},
      {SoftFMeasure{0.25}, true, false},
      {ProbabilisticSoftFMeasure{1.0}, true, false},
      {Soft2DFMeasure{2.0}, true, false},
      {mean(Soft2DFMeasure{2.0}), true, false},
      {ProbabilisticMultiLabelFMeasure{1.0}, true, true},
      {FLCFMeasure{1.0}, true, true},
      {FMeasure{0.5}, true, true},
      {mean(WER{}), true, true},
      {ClippEU{}, true, true},
      {multiLabel(1.0, FuzzyMatch{}), true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expectedHasFixedColumns(c.metric), c.expectedFixed) << showMetric(c.metric);
    EXPECT_EQ(inputHasFixedColumns(c.metric), c.inputFixed) << showMetric(c.metric);
  }
}

TEST(MetricFacts, BestOutputLineForExpected) {
  struct Case {
    Metric metric;
    std::string expectedLine;
    std::string outputLine;
  };
  // BLEU and GLEU take the text before the first tab, which may be empty. The hashed metrics
  // append :1.0 without trimming blanks. ClippEU moves both corners inwards by the margin:
  // 10,20,30,100 with margin 5 becomes 15,25,25,95. A coordinate that would go below 0 is held
  // there, so 3 - 5 gives 0 in 2/5,5,0,45.
  const Case cases[] = {
      {RMSE{}, " 3.5\t", " 3.5\t"},
      {mean(multiLabel(1.0)), "\ta b  ", "\ta b  "},
      {BLEU{}, "the cat", "the cat"},
      {BLEU{}, "a cat\tthe cat\tcats", "a cat"},
      {GLEU{}, "\tthe cat", ""},
      {GLEU{}, "", ""},
      {mean(BLEU{}), "x\ty", "x"},
      {LogLossHashed{10}, "dog", "dog:1.0"},
      {LikelihoodHashed{3}, "dog  ", "dog  :1.0"},
      {LogLossHashed{10}, "", ":1.0"},
      {ClippEU{}, "10/10,20,30,100/5 3/0,50,500,500/5", "10/15,25,25,95 3/5,55,495,495"},
      {ClippEU{}, " \t10/10,20,30,100/5\t 3/0,50,500,500/5   ", "10/15,25,25,95 3/5,55,495,495"},
      {ClippEU{}, "1/2,3,4,5/0", "1/2,3,4,5"},
      {ClippEU{}, "2/0,0,3,50/5", "2/5,5,0,45"},
      {ClippEU{}, "", ""},
      {ClippEU{}, " \t ", ""},
      {mean(ClippEU{}), "1/2,3,4,5/1", "1/3,4,3,4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bestOutputLineForExpected(c.metric, c.expectedLine), c.outputLine)
        << showMetric(c.metric) << " [" << c.expectedLine << "]";
  }
}

// One unreadable specification rejects the whole line, even after a valid one. An empty or blank
// line is not an error; it gives an empty output line in the test above.
TEST(MetricFacts, UnreadableClippingLineIsAnError) {
  const char* const lines[] = {
      "1/2,3,4,5",               // no margin
      "1/2,3,4,5/0 x",           // trailing text
      "1/2,3,4,5/01/2,3,4,5/0",  // touching specifications
      "1/5,3,4,5/0",             // corners out of order
      "1/2,3,4,5/0\r",           // a carriage return is no blank
  };
  for (const char* line : lines) {
    EXPECT_THROW(bestOutputLineForExpected(ClippEU{}, line), UnreadableExpectedLine) << line;
  }
}

// The best value is 0 for errors and losses and 1 for the rest, and both are compared exactly.
TEST(MetricFacts, BestPossibleValueFollowsTheOrdering) {
  const Metric lowerIsBetter[] = {RMSE{}, MSE{}, MAE{}, SMAPE{}, WER{}, CER{}, LogLoss{}, LogLossHashed{10},
                                  MultiLabelLogLoss{}, mean(WER{}), mean(mean(CER{}))};
  const Metric higherIsBetter[] = {Accuracy{}, BLEU{}, Pearson{}, FMeasure{1.0}, LikelihoodHashed{10},
                                   mean(multiLabel(1.0)), ClippEU{}};
  for (const Metric& m : lowerIsBetter) EXPECT_EQ(bestPossibleValue(m), 0.0) << showMetric(m);
  for (const Metric& m : higherIsBetter) EXPECT_EQ(bestPossibleValue(m), 1.0) << showMetric(m);
}

}  // namespace
}  // namespace vantu
