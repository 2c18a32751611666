/*
 * Runs metrics by name through dispatchMetric on small test sets and compares the value, the
 * presence of a graph or the failure message. A test set holds the expected text, the output text
 * and, for CharMatch, an input text; dispatch turns it into line sources, and valueOf or failureOf
 * reduces the outcome to one comparable thing. The tables pin down ordinary values, empty sets,
 * and sets whose files differ in length or hold unreadable lines.
 */
#include "vantu/evaluation/metric_dispatch.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/evaluation_fixtures.hpp"
#include "fixtures/metric_names.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using testing::TempDirectory;
using testing::TestSet;
using testing::metricNamed;

// The directory lives until the metric has been computed, so the sources can be read for the whole
// call; the returned output is used after the directory object is gone.
MetricOutput dispatch(const std::string& metric, const TestSet& set) {
  TempDirectory dir;
  return dispatchMetric(metricNamed(metric), testing::lineSourcesOf(dir, set));
}

double valueOf(const MetricOutput& output) { return std::get<SimpleRun>(output.metricOutputResult).value; }

// A run that throws nothing yields "no failure", which equals none of the messages in the table,
// so a missing exception fails the comparison too.
std::string failureOf(const std::string& metric, const TestSet& set) {
  try {
    dispatch(metric, set);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

TEST(MetricDispatch, ValuesOfEveryRoad) {
  struct Case {
    const char* metric;
    TestSet set;
    double expected;
  };
  // Some rows by hand. SMAPE: the lines give 0, 100 and 50, so a pair of zeros counts as 0 and the
  // mean is 50. F1: an output of 0.5 counts as positive, giving one hit, one false alarm and one
  // miss. MultiLabel-F1 on "a b c", "x": 2 hits, 3 obtained, 4 expected, so 2 * 2 / 7. The shorter
  // BLEU output is penalised by exp(1 - 4/3). Probabilistic F1 on "a:0.5 c:0.5": calibration 1,
  // recall 0.5 / 2, so 0.5 / 1.25 = 0.4.
  const Case cases[] = {
      {"RMSE", {"1\n2\n", "4\n2\n"}, std::pow(4.5, 0.5)},
      {"MSE", {"1\n2\n", "4\n2\n"}, 4.5},
      {"MAE", {"1\n2\n", "4\n2.5\n"}, 1.75},
      {"SMAPE", {"0\n2\n1\n", "0\n-2\n3\n"}, 50.0},
      {"Accuracy", {"a\nb\n", "a\nc\n"}, 0.5},
      {"F1", {"1\n1\n0\n0\n", "1\n0.2\n0.5\n0\n"}, 0.5},
      {"Macro-F1", {"a\na\nb\n", "a\nb\nb\n"}, 0.6666666666666666},
      {"NMI", {"a\na\nb\nb\n", "x\nx\ny\ny\n"}, 1.0},
      {"BLEU", {"a b c d\n", "a b c d\n"}, 1.0},
      {"BLEU", {"a b c d\n", "a b c\n"}, 0.7165313105737893},
      {"WER", {"a b\nc\n", "a b\nd\n"}, 1.0 / 3.0},
      {"CER", {"abc\n", "abd\n"}, 1.0 / 3.0},
      {"Mean/WER", {"a b\nc\n", "a b\nd\n"}, 0.5},
      {"Mean/WER", {"\na\n", "x y\na\n"}, 0.5},
      {"Mean/WER", {"a b\n", "a b:0.3\n"}, 0.5},
      {"Mean/CER", {"\nab\n", "q\nab\n"}, 0.5},
      {"MultiLabel-F1", {"a b c\nx\n", "a b d\n\n"}, 0.5714285714285714},
      {"MultiLabel-F1", {"x x\n", "x\n"}, 0.6666666666666666},
      {"MultiLabel-F1", {"b c\n", "a:0.4 b:0.5 c:0.9\n"}, 1.0},
      {"MultiLabel-F2", {"a b c\nx\n", "a b d\n\n"}, 0.5263157894736842},
      {"MultiLabel-F1", {"\n\n", "\n\n"}, 1.0},
      {"Mean/MultiLabel-F1", {"a b c\nx\n", "a b d\n\n"}, 0.3333333333333333},
      {"Probabilistic-MultiLabel-F1", {"a b\n", "a:1.0 b:1.0\n"}, 1.0},
      {"Probabilistic-MultiLabel-F1", {"a b\n", "a:0.5 c:0.5\n"}, 0.4},
      {"Probabilistic-MultiLabel-F2", {"a b\n", "a:0.5 c:0.5\n"}, 0.29411764705882354},
      {"Probabilistic-MultiLabel-F1", {"a b\n", "\n"}, 0.0},
      {"Pearson", {"1\n2\n3\n", "2\n4\n7\n"}, 0.9933992677987828},
      {"Spearman", {"1\n2\n3\n", "2\n4\n7\n"}, 1.0},
      {"CharMatch", {"", "", std::string("")}, 1.0},
  };
  for (const Case& c : cases) {
    const MetricOutput output = dispatch(c.metric, c.set);
    // The comparison is exact, so a change in the order of floating-point operations can fail a
    // row even when the formula stays the same.
    EXPECT_EQ(valueOf(output), c.expected) << c.metric << " on " << c.set.expected;
    const bool probabilistic = std::string(c.metric).starts_with("Probabilistic");
    EXPECT_EQ(output.metricOutputGraph.has_value(), probabilistic) << c.metric;
  }
}

// Metrics built from total counts give 1 when there is nothing to count, while the second group
// ends as not a number. The Mean/ prefix moves WER and MultiLabel-F1 from the first group to the
// second.
TEST(MetricDispatch, EmptyTestSets) {
  for (const char* metric : {"BLEU", "WER", "CER", "GLEU", "F1", "MultiLabel-F1", "CharMatch"}) {
    EXPECT_EQ(valueOf(dispatch(metric, {"", "", std::string("")})), 1.0) << metric;
  }
  for (const char* metric : {"RMSE", "Accuracy", "Macro-F1", "NMI", "Mean/WER", "Mean/MultiLabel-F1"}) {
    EXPECT_TRUE(std::isnan(valueOf(dispatch(metric, {"", ""})))) << metric;
  }
}

TEST(MetricDispatch, HashedLikelihoodIsTheExponentOfTheNegatedLogLoss) {
  const TestSet set{"a\nb\n", "a:-0.5 b:-1.5\nb:-0.1 c:-3\n"};
  const double logLoss = valueOf(dispatch("LogLossHashed8", set));
  // Exact equality holds when the likelihood is one exp applied to the finished loss, not a
  // product gathered line by line.
  EXPECT_EQ(valueOf(dispatch("LikelihoodHashed8", set)), std::exp(-logLoss));
}

TEST(MetricDispatch, ProbabilisticGraphWithoutObtainedEntitiesIsEmpty) {
  const MetricOutput output = dispatch("Probabilistic-MultiLabel-F1", {"a\n", "\n"});
  // Stops the test when the graph is absent, because the next line dereferences it.
  ASSERT_TRUE(output.metricOutputGraph.has_value());
  EXPECT_TRUE(output.metricOutputGraph->graphPoints.empty());
}

TEST(MetricDispatch, Failures) {
  const std::string meanError = "Mean/ meta-metric defined only for MultiLabel-F1, WER and CER for the time being";
  struct Case {
    const char* metric;
    TestSet set;
    std::string message;
  };
  const Case cases[] = {
      {"Mean/RMSE", {"1\n", "1\n"}, meanError},
      {"Mean/BLEU", {"a\n", "a\n"}, meanError},
      {"Mean/Mean/WER", {"a\n", "a\n"}, meanError},
      {"RMSE", {"1\n2\n", "1\n"}, "Too few lines in the output file"},
      {"Mean/WER", {"a\n", "a\nb\n"}, "Too many lines in the output file"},
      {"MultiLabel-F1", {"a\n", "a\nb\n"}, "Too many lines in the output file"},
      {"RMSE", {"1\n2\n3\n", "1\nx\n"}, "Line 2: Unexpected data [input does not start with a digit]"},
      {"CharMatch", {"ab\ncd\n", "ab\n", std::string("ab\ncd\n")}, "Too few lines in the output file"},
      {"CharMatch", {"ab\ncd\n", "ab\ncd\n", std::string("ab\n")}, "Too few lines in the input file"},
      {"CharMatch", {"ab\n", "ab\n", std::string("ab\ncd\n")}, "Too many lines in the input file"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.metric, c.set), c.message) << c.metric;
}

TEST(MetricDispatch, CharMatchCountsEditsAgainstTheInput) {
  // Input "abc", expected "abd": one edit expected; the output makes it and one more,
  // so P = 1/2 and R = 1, and F0.5 = (1.25 * 0.5) * (1 / 1.125).
  EXPECT_EQ(valueOf(dispatch("CharMatch", {"abd\n", "abdx\n", std::string("abc\n")})), 0.5555555555555556);
  // Here the output makes exactly the one expected edit, so precision and recall are both 1.
  EXPECT_EQ(valueOf(dispatch("CharMatch", {"abd\n", "abd\n", std::string("abc\n")})), 1.0);
}

}  // namespace
}  // namespace vantu
