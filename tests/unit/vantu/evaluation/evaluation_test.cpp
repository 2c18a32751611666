/*
 * Checks how output files are found, scored and refused, both for single values and for bootstrap
 * resampling. The directory tests write expected and output files, build a specification with
 * specificationFor and read the per-file results of evaluateSpecification. Most other tests go
 * through evaluate, which scores a single in-memory test set, and unpack the result with
 * samplesOf, valueOf or failureOf. Scores are compared with exact equality in most places, so a
 * change in the order of floating-point operations can break them.
 */
#include "vantu/evaluation/evaluation.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "data/statistics/bootstrap.hpp"
#include "fixtures/evaluation_fixtures.hpp"
#include "fixtures/metric_names.hpp"
#include "vantu/evaluation/bootstrap_roads.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using testing::TempDirectory;
using testing::TestSet;
using testing::metricNamed;

// The directory is a local, so it exists for the whole evaluation and is gone once the function
// returns; a caller gets only the MetricOutput. Passing nullopt for samples asks for the plain
// value, while a number asks for that many resamples.
MetricOutput evaluate(const std::string& metric, const TestSet& set, std::optional<std::int64_t> samples) {
  TempDirectory dir;
  const ChallengeDataSource challenge = testing::challengeOf(dir, set);
  return evaluateDataSource(metricNamed(metric), samples, challenge, FilePathSpec{dir.write("out.tsv", set.output)},
                            4);
}

// Doubles as a check on the kind of result: std::get throws when the variant holds a SimpleRun, so
// a metric that ignored the resampling request fails the calling test here. A graph beside the
// samples is reported too.
std::vector<double> samplesOf(const MetricOutput& output) {
  EXPECT_FALSE(output.metricOutputGraph.has_value());
  return std::get<BootstrapResampling>(output.metricOutputResult).values;
}

// Throws when the result holds resamples, so each use also asserts that a plain value came back.
double valueOf(const MetricOutput& output) { return std::get<SimpleRun>(output.metricOutputResult).value; }

// Turns the exception into its message so that tests can compare texts. A run that succeeds gives
// "no failure", which then shows up in the mismatch instead of passing silently.
std::string failureOf(const std::string& metric, const TestSet& set, std::optional<std::int64_t> samples) {
  try {
    evaluate(metric, set, samples);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

// Fills in just the directory and the metrics. The results keep the order of the schemes given
// here, which lets tests index them by position.
VantuSpecification specificationFor(const TempDirectory& dir, const std::vector<std::string>& schemes) {
  VantuSpecification specification;
  specification.outDirectory = dir.path().string();
  std::vector<EvaluationScheme> read;
  for (const std::string& scheme : schemes) read.push_back(readMetricOptionScheme(scheme));
  specification.metrics = EvaluationSchemes(std::move(read));
  return specification;
}

TEST(Evaluation, OutputsInNaturalOrderWithOneResultPerScheme) {
  TempDirectory dir;
  dir.write("test-A/expected.tsv", "1\n2\n");
  dir.write("test-A/out-10.tsv", "1\n4\n");
  dir.write("test-A/out-2.tsv", "2\n2\n");
  const std::vector<OutputResults> results = evaluateSpecification(specificationFor(dir, {"MSE", "MAE", "Accuracy"}));
  ASSERT_EQ(results.size(), 2u);
  // Numbers in the names are compared as numbers, so 2 comes before 10; a plain character
  // comparison would put out-10.tsv first.
  EXPECT_TRUE(std::get<FilePathSpec>(results[0].first).path.ends_with("out-2.tsv"));
  EXPECT_TRUE(std::get<FilePathSpec>(results[1].first).path.ends_with("out-10.tsv"));
  // Rows follow the outputs, columns the schemes. For out-2 the errors are 1 and 0, so MSE and MAE
  // are both 1/2. For out-10 they are 0 and 2, so MSE is 4/2 and MAE 2/2. One line of two matches
  // in both.
  const std::vector<std::vector<double>> expected = {{0.5, 0.5, 0.5}, {2.0, 1.0, 0.5}};
  for (std::size_t output = 0; output < 2; ++output) {
    ASSERT_EQ(results[output].second.size(), 3u);
    for (std::size_t scheme = 0; scheme < 3; ++scheme) {
      EXPECT_EQ(valueOf(results[output].second[scheme]), expected[output][scheme]) << output << " " << scheme;
    }
  }
}

TEST(Evaluation, SchemeOperationsAndEmptySchemeList) {
  TempDirectory dir;
  dir.write("test-A/expected.tsv", "Cat\n");
  dir.write("test-A/out.tsv", "cat\n");
  const std::vector<OutputResults> results = evaluateSpecification(specificationFor(dir, {"Accuracy", "Accuracy:l"}));
  ASSERT_EQ(results.size(), 1u);
  // The two texts differ only in case: the plain scheme counts a miss and the one with the l
  // operation a match.
  EXPECT_EQ(valueOf(results[0].second[0]), 0.0);
  EXPECT_EQ(valueOf(results[0].second[1]), 1.0);

  const std::vector<OutputResults> none = evaluateSpecification(specificationFor(dir, {}));
  ASSERT_EQ(none.size(), 1u);
  // Without schemes the output is still listed, with no values beside it.
  EXPECT_TRUE(none[0].second.empty());
}

TEST(Evaluation, EmptyOutputFileIsRefusedBeforeAnythingElse) {
  const std::string message = "The output file is empty";
  EXPECT_EQ(failureOf("MSE", {"1\n", ""}, std::nullopt), message);
  EXPECT_EQ(failureOf("BLEU", {"", ""}, std::nullopt), message);
  EXPECT_EQ(failureOf("Pearson", {"1\n", ""}, 5), message);
  // With a non-empty file this metric is refused with a message of its own when resampled, so
  // getting this message shows that the emptiness check runs first.
  EXPECT_EQ(failureOf("Mean/RMSE", {"1\n", ""}, 5), message);
  // One line break is not empty: the file is read like any other.
  EXPECT_EQ(valueOf(evaluate("Accuracy", {"\n", "\n"}, std::nullopt)), 1.0);
}

TEST(Evaluation, FeatureFilterOfASchemeReadsTheInput) {
  TempDirectory dir;
  dir.write("test-A/in.tsv", "keep\ndrop\nkeep\n");
  dir.write("test-A/expected.tsv", "a\nb\nc\n");
  dir.write("test-A/out.tsv", "a\nb\nx\n");
  const std::vector<OutputResults> results =
      evaluateSpecification(specificationFor(dir, {"Accuracy", "Accuracy:f<in[1]:keep>"}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(valueOf(results[0].second[0]), 0.6666666666666666);
  EXPECT_EQ(valueOf(results[0].second[1]), 0.5);
}

TEST(Evaluation, FewerThanOneBootstrapSampleIsRefused) {
  TempDirectory dir;
  dir.write("test-A/expected.tsv", "1\n");
  dir.write("test-A/out.tsv", "1\n");
  for (std::int64_t samples : {0, -3}) {
    VantuSpecification specification = specificationFor(dir, {"MSE"});
    specification.bootstrapSamples = samples;
    EXPECT_THROW(evaluateSpecification(specification), std::invalid_argument) << samples;
  }
}

TEST(Evaluation, BootstrapResamplesAreReproducibleAndIndependentOfTheirNumber) {
  // Expected values equal their 0-based positions and the outputs are all zero, so the squared
  // error at position p is p * p. The check below can then work from the drawn indexes alone.
  const TestSet set{"0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n", "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"};
  const std::vector<double> five = samplesOf(evaluate("MSE", set, 5));
  EXPECT_EQ(samplesOf(evaluate("MSE", set, 5)), five);
  const std::vector<double> three = samplesOf(evaluate("MSE", set, 3));
  ASSERT_EQ(five.size(), 5u);
  // Asking for fewer resamples must give a prefix of the longer list, which holds only if a
  // resample doesn't depend on how many were requested.
  EXPECT_EQ(three, std::vector<double>(five.begin(), five.begin() + 3));
  // Resample i is the mean of the squared errors at the positions drawn with seed i.
  for (std::int64_t i = 1; i <= 5; ++i) {
    // Seeds start at 1 while the vector starts at 0, hence five[i - 1]. The sum is built in
    // drawing order because the comparison is exact.
    ResampleIndexes indexes(i, 10);
    double sum = 0.0;
    while (const auto index = indexes.next()) sum = sum + std::pow(static_cast<double>(*index), 2.0);
    EXPECT_EQ(five[i - 1], sum / 10.0) << i;
  }
}

TEST(Evaluation, BootstrapMetricsShareTheResampledPositions) {
  // With errors of 0 or 1 the squared and the absolute errors agree item by item.
  const TestSet set{"1\n0\n1\n1\n0\n0\n1\n", "1\n1\n0\n1\n0\n1\n1\n"};
  // The errors are 0, 1, 1, 0, 0, 1, 0. Equal samples therefore mean that both metrics drew the
  // same positions in the same resample.
  EXPECT_EQ(samplesOf(evaluate("MSE", set, 8)), samplesOf(evaluate("MAE", set, 8)));
}

TEST(Evaluation, BootstrapRoads) {
  struct Case {
    const char* metric;
    TestSet set;
    // For BLEU, all n-grams of the output match, leaving the brevity penalty exp(1 - 4/3), about
    // 0.7165. For "a b c" against "a b d", two labels of three are right on both sides, giving
    // 2/3.
    double eachSample;
  };
  // One line: every resample is that line.
  const Case cases[] = {
      {"BLEU", {"a b c d\n", "a b c\n"}, 0.7165313105737893},
      {"MultiLabel-F1", {"a b c\n", "a b d\n"}, 0.6666666666666666},
      {"MultiLabel-F1", {"b\n", "a:0.4 b\n"}, 1.0},
      {"Mean/MultiLabel-F1", {"b\n", "a:0.4 b\n"}, 1.0},
      {"Macro-F1", {"a\n", "a\n"}, 1.0},
      {"TokenAccuracy", {"a b\n", "a c\n"}, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(samplesOf(evaluate(c.metric, c.set, 4)), std::vector<double>(4, c.eachSample)) << c.metric;
  }
  // Mean of MultiLabel-F: each value is the mean of the per-line F-scores drawn.
  for (double value : samplesOf(evaluate("Mean/MultiLabel-F1", {"a b c\nx\n", "a b d\n\n"}, 6))) {
    // The lines score 2/3 and 0, and a resample draws two of them: both misses give 0, one of each
    // 1/3, both hits 2/3.
    EXPECT_TRUE(value == 0.0 || value == 0.6666666666666666 || value == 0.3333333333333333) << value;
  }
  // An empty test set gives empty resamples, each valued as no items.
  TempDirectory dir;
  const LineSourcesSpecification empty = testing::lineSourcesOf(dir, {"", ""});
  // Calls the bootstrap directly because evaluateDataSource refuses an empty output file before
  // any resampling.
  const std::vector<double> values = samplesOf(evaluateWithBootstrap(MSE{}, 2, empty));
  ASSERT_EQ(values.size(), 2u);
  for (double value : values) EXPECT_TRUE(std::isnan(value));
}

TEST(Evaluation, MetricsWithoutBootstrapRoadGiveTheirPlainValue) {
  const TestSet numbers{"1\n2\n3\n", "2\n4\n7\n"};
  for (const char* metric : {"Pearson", "Spearman"}) {
    EXPECT_EQ(valueOf(evaluate(metric, numbers, 5)), valueOf(evaluate(metric, numbers, std::nullopt))) << metric;
  }
  const TestSet words{"a b\nc\n", "a b\nd\n"};
  // The first line has no word errors and the second has its one word wrong, so the mean is (0 +
  // 1) / 2.
  EXPECT_EQ(valueOf(evaluate("Mean/WER", words, 5)), 0.5);
  EXPECT_EQ(valueOf(evaluate("CharMatch", {"ab\n", "ab\n", std::string("ab\n")}, 5)), 1.0);
  const MetricOutput probabilistic = evaluate("Probabilistic-MultiLabel-F1", {"a b\n", "a:0.5 c:0.5\n"}, 5);
  EXPECT_EQ(valueOf(probabilistic), 0.4);
  // The graph survives although samples were asked for, which is why this result can't go through
  // samplesOf.
  EXPECT_TRUE(probabilistic.metricOutputGraph.has_value());
}

TEST(Evaluation, BootstrapFailuresComeFromTheFirstPass) {
  EXPECT_EQ(failureOf("MSE", {"1\n2\n3\n", "1\nx\n3\n"}, 3), "Line 2: Unexpected data [input does not start with a digit]");
  EXPECT_EQ(failureOf("MultiLabel-F1", {"a\nb\n", "a\n"}, 3), "Too few lines in the output file");
  EXPECT_EQ(failureOf("Mean/MultiLabel-F1", {"a\n", "a\nb\n"}, 3), "Too many lines in the output file");
  EXPECT_EQ(failureOf("Mean/RMSE", {"1\n", "1\n"}, 3),
            "Mean/ meta-metric defined only for MultiLabel-F1, WER and CER for the time being");
  // A token-count mismatch on line 1 waits until its value is used: the short output is
  // reported first.
  EXPECT_EQ(failureOf("TokenAccuracy", {"a b\nc\n", "a\n"}, 3), "Too few lines in the output file");
  // With equal line counts nothing else fails first, so the same mismatch now surfaces.
  EXPECT_EQ(failureOf("TokenAccuracy", {"a b\n", "a\n"}, 3), "wrong number of tokens");
}

}  // namespace
}  // namespace vantu
