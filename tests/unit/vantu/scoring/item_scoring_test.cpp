/*
 * Checks that the score of a single item equals what an evaluation of that line alone gives. Each
 * test writes input, expected and output lines to a temporary directory, reads the scored records
 * back through scoredLineSource and compares them with a reference: the ordinary evaluation, the
 * one-line evaluation or a run on one thread. One table of items serves the first three tests; the
 * last has its own rows, whose failure messages must match too.
 */
#include "vantu/scoring/item_scoring.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "fixtures/scoring_fixtures.hpp"
#include "vantu/evaluation/metric_dispatch.hpp"

namespace vantu {
namespace {

using testing::LineFiles;
using testing::TempDirectory;

// Bit for bit, any NaN matching any NaN.
bool sameDouble(double a, double b) {
  // If either value is NaN the answer is settled here, so NaNs with different bits still match.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Comparing bits tells 0.0 from -0.0, which == would take as equal.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The ordinary evaluation of the files under the scheme, or its failure.
struct Evaluated {
  double value = 0.0;
  // Empty on success. After a failure the value is a filler 0.0 and not a score, so this has to be
  // looked at first.
  std::string failure;
};
Evaluated ordinaryEvaluation(const DataSource& dataSource, const Metric& metric) {
  try {
    return {extractSimpleRunValue(dispatchMetric(metric, dataSourceLineSources(dataSource)).metricOutputResult), ""};
  } catch (const std::exception& e) {
    return {0.0, e.what()};
  }
}

// The rows below fill the fields by position, so swapping two fields here would silently swap,
// say, the expected line and the output.
struct Item {
  const char* scheme;
  const char* input;
  const char* expected;
  const char* output;
};

// One item of every metric (of some several), on lines the metric reads.
const Item kItems[] = {
    {"RMSE", "x", "1.5", "4"},
    {"MSE", "x", "1", "-2.25"},
    {"Pearson", "x", "1", "2"},
    {"Spearman", "x", "1", "2"},
    {"BLEU", "x", "the cat sat on the mat\tthere is a cat", "the cat is on the mat"},
    {"BLEU:l", "x", "The Cat sat on the mat", "the cat sat on THE mat"},
    {"GLEU", "x", "a x\ta b q r s t", "a b c"},
    {"WER", "x", "a b c d", "a x c"},
    {"CER", "x", "abc", "abd"},
    {"Accuracy", "x", "yes", " yes "},
    {"ClippEU", "x", "10/10,20,30,100/5 3/0,50,500,500/5", "10/10,20,30,100 3/0,50,500,500"},
    {"F1", "x", "1", "0.7"},
    {"F2", "x", "0", "0.2"},
    {"Macro-F1", "x", "a", "b:-0.5 a:-1.0"},
    {"NMI", "x", "x", "p"},
    {"LogLossHashed", "x", "cat", "cat:0.6 dog:0.3"},
    {"LogLossHashed4", "x", "dog", "cat:-0.5 dog:-1.5 :-2.0"},
    {"CharMatch", "color", "colour", "colur"},
    {"CharMatch:u", "color", "Colour", "COLOUR"},
    {"MAP", "x", "a\tb", "x\ta\ta\tb"},
    {"LogLoss", "x", "1", "0.5"},
    {"Likelihood", "x", "0.5", "0.9"},
    {"BIO-F1", "x", "O B-city/OSLO I-city O B-per", "O B-city/BERGEN I-city O B-per"},
    {"BIO-F1-Labels", "x", "O B-city/OSLO I-city O B-per", "O B-city/BERGEN I-city O B-per"},
    {"TokenAccuracy", "x", "a * c", "a b d"},
    {"SegmentAccuracy", "x", "N:1-4 V:5", "N:1-4 V:6"},
    {"LikelihoodHashed", "x", "dog", "cat:0.6 dog:0.3"},
    {"MAE", "x", "1", "-1"},
    {"SMAPE", "x", "1", "-1"},
    {"MultiLabel-F1", "x", "a b c", "a b:0.4 d"},
    {"Fuzzy/MultiLabel-F2", "x", "colour b", "color b"},
    {"MultiLabel-LogLoss", "x", "cat dog", "cat:0.8 dog:0.6 mouse:0.1"},
    {"MultiLabel-Likelihood", "x", "cat", "cat:0.9 cat:0.2"},
    {"Soft-F1", "x", "foo:2-9 bar:1-4", "foo:8-12 bar:1-3"},
    {"Probabilistic-MultiLabel-F1", "x", "a b", "a:0.5 c:0.5"},
    {"Probabilistic-MultiLabel-F1", "x", "a b", ""},  // no obtained entity: no graph needed
    {"Probabilistic-Soft-F1", "x", "foo:1-4", "foo:1-3:0.6 bar:1-2:0.6"},
    {"Soft2D-F1", "x", "bar:1/5,5,20,20", "bar:1/0,0,10,12 foo:1/4,5,20,20"},
    {"FLC-F1", "x", "foo:1-4", "foo:1-2 foo:3-4 bar:1-4"},
    {"Mean/WER", "x", "a b", "a c d"},
    {"Mean/CER", "x", "", "q"},
    {"Mean/MultiLabel-F1", "x", "a b c", "a b d"},
};

TEST(ItemScoring, ScoreIsTheOrdinaryEvaluationOfTheOneLineTestSet) {
  std::set<std::size_t> metricsSeen;
  for (const Item& item : kItems) {
    const Metric metric = readMetricOptionScheme(item.scheme).metric();
    // Collects the variant alternatives covered; schemes that share an alternative count once.
    metricsSeen.insert(metric.index());
    TempDirectory dir;
    const DataSource dataSource = testing::scoringDataSource(dir, {{item.input}, {item.expected}, {item.output}}, item.scheme);
    const Evaluated ordinary = ordinaryEvaluation(dataSource, metric);
    // Asserted before the scores are compared, since a failed evaluation carries 0.0, which a real
    // score could match by accident.
    ASSERT_EQ(ordinary.failure, "") << item.scheme;
    const auto records = testing::allRecords(*scoredLineSource(metric, dataSource, 1));
    ASSERT_EQ(records.size(), 1u) << item.scheme;
    EXPECT_TRUE(sameDouble(records[0].score, ordinary.value))
        << item.scheme << ": " << records[0].score << " against " << ordinary.value;
  }
  // Ties the table to the variant: a new metric alternative without a row in kItems makes the two
  // counts differ.
  EXPECT_EQ(metricsSeen.size(), std::variant_size_v<Metric::variant>) << "one item of every metric";
}

TEST(ItemScoring, LaterItemsScoreAsTheirOwnOneLineTestSetsNumberedLikeThem) {
  // The hashed metrics seed their hashing with the line number, so item k is the test
  // set of its one line numbered k.
  for (const Item& item : kItems) {
    const Metric metric = readMetricOptionScheme(item.scheme).metric();
    TempDirectory dir;
    // Expected and output lines are repeated, so the items differ by their numbers; the first also
    // has another input, which tells it apart for a metric that reads the input.
    const LineFiles files{{"first", item.input, item.input}, {item.expected, item.expected, item.expected},
                          {item.output, item.output, item.output}};
    const DataSource dataSource = testing::scoringDataSource(dir, files, item.scheme);
    const auto records = testing::allRecords(*scoredLineSource(metric, dataSource, 1));
    ASSERT_EQ(records.size(), 3u) << item.scheme;
    // The reading is prepared once and serves the three records; only the line number and the
    // texts change from call to call.
    const OneLineReading reading = oneLineReading(metric, dataSource);
    for (const LineRecord& record : records) {
      // The record's own number has to be passed: item 3 of LogLossHashed is hashed with seed 3,
      // and under the number 1 its score could come out different.
      const double literal = scoreByOneLineEvaluation(metric, reading, record.lineNumber, record.input,
                                                      record.expected, record.output);
      EXPECT_TRUE(sameDouble(record.score, literal)) << item.scheme << " item " << record.lineNumber;
    }
  }
}

TEST(ItemScoring, ScoresOnSeveralThreadsAreTheScoresOnOne) {
  for (const Item& item : kItems) {
    const Metric metric = readMetricOptionScheme(item.scheme).metric();
    TempDirectory dir;
    LineFiles files;
    // The 300 lines are alike but for their numbers, so where the number seeds the hashing, a
    // score computed under a wrong number can show.
    for (int i = 0; i < 300; ++i) {
      files.input.push_back(item.input);
      files.expected.push_back(item.expected);
      files.output.push_back(item.output);
    }
    const DataSource dataSource = testing::scoringDataSource(dir, files, item.scheme);
    const auto alone = testing::allRecords(*scoredLineSource(metric, dataSource, 1));
    // Metric and files are the same as for the run before, so the thread settings are the only
    // difference between the two.
    const auto together = testing::allRecords(*scoredLineSource(metric, dataSource, 4, ScoringSpread::OnEveryThread));
    // Equal lengths are required before the loop indexes both lists with the same i.
    ASSERT_EQ(alone.size(), together.size()) << item.scheme;
    for (std::size_t i = 0; i < alone.size(); ++i) {
      ASSERT_TRUE(sameDouble(alone[i].score, together[i].score)) << item.scheme << " item " << i + 1;
    }
  }
}

// The failure has to come from the third item: for RMSE the output x is no number, and for MSE the
// trailing space in "2 " is refused. Mean/RMSE and LogLossHashed40 have well-formed lines
// throughout and fail because of the metric itself.
TEST(ItemScoring, FailuresAreThoseOfTheOrdinaryEvaluationWithTheItemsNumber) {
  struct Case {
    const char* scheme;
    LineFiles files;  // the third item is the bad one
  };
  const Case cases[] = {
      {"RMSE", {{"a", "b", "c"}, {"1", "2", "3"}, {"1", "2", "x"}}},
      {"MSE", {{"a", "b", "c"}, {"1", "2", "3"}, {"1", "2", "2 "}}},
      {"F1", {{"a", "b", "c"}, {"1", "0", "2"}, {"0.5", "0.5", "0.5"}}},
      {"F1", {{"a", "b", "c"}, {"1", "0", "1"}, {"0.5", "0.5", "1.5"}}},
      {"F1", {{"a", "b", "c"}, {"1", "0", "2"}, {"0.5", "0.5", "1.5"}}},  // the output's error first
      {"BIO-F1", {{"a", "b", "c"}, {"O", "O", "O B-x"}, {"O", "O", "O B-city I-date"}}},
      {"ClippEU", {{"a", "b", "c"}, {"1/0,0,5,5/1", "1/0,0,5,5/1", "1/0,0,5,5/1"}, {"1/0,0,5,5", "", "1/0,0,5,5 junk"}}},
      {"SegmentAccuracy", {{"a", "b", "c"}, {"A:1", "A:1", "A:1 B"}, {"A:1", "A:1", "A:1"}}},
      {"Soft-F1", {{"a", "b", "c"}, {"a:1", "a:1", "a:1"}, {"a:1", "a:1", "a:1x"}}},
      {"LogLossHashed", {{"a", "b", "c"}, {"a", "b", "c"}, {"a:0.5", "a:0.5", "a:0.5 b"}}},
      {"LikelihoodHashed2", {{"a", "b", "c"}, {"a", "b", "c"}, {"-1 -1 -1 -1", "-1 -1 -1 -1", "-1 -1 -1"}}},
      {"Mean/RMSE", {{"a", "b", "c"}, {"1", "2", "3"}, {"1", "2", "3"}}},
      {"LogLossHashed40", {{"a", "b", "c"}, {"a", "b", "c"}, {"a:0.5", "a:0.5", "a:0.5"}}},
  };
  for (const Case& c : cases) {
    const Metric metric = readMetricOptionScheme(c.scheme).metric();
    TempDirectory dir;
    const DataSource dataSource = testing::scoringDataSource(dir, c.files, c.scheme);
    const Evaluated ordinary = ordinaryEvaluation(dataSource, metric);
    // The row must fail in the ordinary evaluation to serve as a reference, because two empty
    // messages would compare equal below.
    ASSERT_NE(ordinary.failure, "") << c.scheme;
    const testing::ReadOutcome outcome = testing::readAll(*scoredLineSource(metric, dataSource, 1));
    EXPECT_EQ(outcome.failure, ordinary.failure) << c.scheme;
    // A metric refused before anything is read fails at the first item.
    const bool refusedAtOnce = ordinary.failure.find("Line 3") == std::string::npos;
    EXPECT_EQ(outcome.records.size(), refusedAtOnce ? 0u : 2u) << c.scheme << ": " << ordinary.failure;
  }
}

}  // namespace
}  // namespace vantu
