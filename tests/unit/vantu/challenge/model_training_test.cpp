/*
 * Checks how training picks an output for each evaluation scheme and turns the choices into
 * ensemble rules. bestResultIndex compares the results of one scheme across the outputs, in the
 * metric's direction. modelFromResults does this scheme by scheme and makes a rule from those with
 * priority 2 and a match pattern, using the file name of the winning output.
 */
#include "vantu/challenge/model_training.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantu {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::size_t bestOf(MetricOrdering ordering, const std::vector<double>& values) {
  std::vector<MetricResult> results;
  for (double value : values) results.push_back(SimpleRun{value});
  std::vector<const MetricResult*> row;
  // The pointers are taken in a second loop, once `results` is complete, because a push_back could
  // move the elements and leave earlier pointers dangling.
  for (const MetricResult& result : results) row.push_back(&result);
  return bestResultIndex(ordering, row);
}

// Among equal values the last wins: 0.5, 0.7, 0.7 gives index 2. A NaN never replaces an earlier
// value, so 0.1, NaN, 0.2 also gives 2. A NaN in first place is not replaced either, so NaN, 0.7,
// 1.0 gives 0.
TEST(TrainingSelection, BestInTheMetricsDirectionLastOfEqualsNeverNaN) {
  constexpr auto higher = MetricOrdering::TheHigherTheBetter;
  constexpr auto lower = MetricOrdering::TheLowerTheBetter;
  struct Case {
    MetricOrdering ordering;
    std::vector<double> values;
    std::size_t best;
  } cases[] = {
      {higher, {0.1, 0.7, 0.3}, 1},  {lower, {0.1, 0.7, 0.3}, 0},   {higher, {0.5, 0.7, 0.7}, 2},
      {lower, {0.2, 0.2, 0.9}, 1},   {higher, {kNaN, 0.7, 1.0}, 0}, {lower, {kNaN, 0.1}, 0},
      {higher, {0.1, kNaN, 0.05}, 0}, {lower, {0.3, kNaN}, 0},      {higher, {0.1, kNaN, 0.2}, 2},
      {higher, {kNaN}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bestOf(c.ordering, c.values), c.best) << ::testing::PrintToString(c.values);
  }
}

TEST(TrainingSelection, BootstrapResultsCannotBeCompared) {
  const MetricResult single = BootstrapResampling{{0.1, 0.2}};
  // A single result is returned without any comparison, so its kind does not matter; with two
  // results a comparison is needed and throws.
  EXPECT_EQ(bestResultIndex(MetricOrdering::TheHigherTheBetter, {&single}), 0U);
  const MetricResult plain = SimpleRun{0.5};
  EXPECT_THROW(bestResultIndex(MetricOrdering::TheHigherTheBetter, {&plain, &single}), std::runtime_error);
}

// `values[i]` is the result for scheme i, so the list must be as long as the list of schemes.
OutputResults output(const std::string& path, const std::vector<double>& values) {
  std::vector<MetricOutput> outputs;
  for (double value : values) outputs.push_back(MetricOutput{SimpleRun{value}, std::nullopt});
  return {FilePathSpec{path}, std::move(outputs)};
}

TEST(TrainingRules, OneRulePerSchemeWithPriorityTwoAndAMatch) {
  std::vector<EvaluationScheme> schemes;
  // Only the first P and the first m of a scheme count: P<1>P<2> gives no rule, P<2>P<1> gives
  // one, and m<b> wins over m<c>. Schemes without a priority or without a match give none.
  for (const char* text : {"Accuracy:P<2>m<a>", "RMSE:m<b>P<2>m<c>", "Accuracy:P<2>", "Accuracy:m<d>",
                           "Accuracy:P<1>P<2>m<e>", "Accuracy:P<2>P<1>m<f>", "WER:N<w>P<2>m<g>"}) {
    schemes.push_back(readMetricOptionScheme(text));
  }
  const std::vector<OutputResults> outputs = {
      output("test-A/out-a.tsv", {0.9, 0.2, 0, 0, 0, 0.1, 0.3}),
      output("test-A/out-b.tsv", {0.4, 0.8, 0, 0, 0, 0.1, 0.3}),
  };
  std::vector<std::pair<std::string, std::string>> rules;
  for (const auto& rule : modelFromResults(schemes, outputs).simpleMixEnsembleRules) {
    rules.emplace_back(rule.ruleRegex.pattern(), rule.ruleOut);
  }
  // Rule a takes the higher Accuracy, 0.9, and rule b the lower RMSE, 0.2, both from out-a. For f
  // and g the outputs are equal, so the later one, out-b, is chosen. The directory test-A is
  // dropped from the names.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a", "out-a.tsv"}, {"b", "out-a.tsv"}, {"f", "out-b.tsv"}, {"g", "out-b.tsv"}};
  EXPECT_EQ(rules, expected);
  // Without outputs there is nothing to choose from, and the result is an empty model instead of
  // an error.
  EXPECT_TRUE(modelFromResults(schemes, {}).simpleMixEnsembleRules.empty());
}

// Standard input wins here as the only output, but it has no file name that a rule could refer to.
TEST(TrainingRules, TheChosenOutputMustBeAFile) {
  const std::vector<EvaluationScheme> schemes = {readMetricOptionScheme("Accuracy:P<2>m<a>")};
  std::vector<MetricOutput> results = {MetricOutput{SimpleRun{1.0}, std::nullopt}};
  const std::vector<OutputResults> outputs = {{Stdin{}, results}};
  EXPECT_THROW(modelFromResults(schemes, outputs), std::runtime_error);
}

}  // namespace
}  // namespace vantu
