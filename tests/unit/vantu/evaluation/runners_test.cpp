/*
 * Drives the metric runners over lines held in memory and checks values, error messages, line
 * numbers and how much was read. Records are parsed and checked one at a time, a step turns each
 * into a value, and a final step consumes the values and finishes the result. The in-memory files
 * keep usage counters that show how many lines were taken and whether all sources were closed,
 * also after an exception. Correlation and hashed log loss have runners of their own and are
 * tested for the same rules.
 */
#include "vantu/evaluation/runners.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/exception_messages.hpp"
#include "fixtures/memory_line_sources.hpp"
#include "support/accumulators.hpp"
#include "vantu/metrics/spearman.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using testing::messageOf;
using testing::numberedLines;

double valueOf(const MetricResult& result) { return std::get<SimpleRun>(result).value; }

using Files = testing::MemoryFiles;

// The mean squared error of the files through the final-step runner, the values seen by
// the final step recorded.
struct RecordingMean {
  // Not owned. The final step is handed to the runner by value, so the recorded values must live
  // outside it to be there after the run, even one that throws.
  std::vector<double>* seen;
  support::Mean mean;
  // Returns nothing, so it never asks the runner to stop; a final step that returns false does.
  void consume(double value) {
    seen->push_back(value);
    mean.consume(value);
  }
  double finish() { return mean.finish(); }
};

// Adds to seen without clearing it, so a caller that counts the values passes a fresh vector.
double meanSquaredError(const Files& files, std::vector<double>* seen) {
  const auto step = [](const ParsedRecordWithoutInput<double, double>& record) {
    return KindTraits<SAMSE>().step(record.expected, record.output);
  };
  return runMetricWithFinalStep(withoutInputContextOps, kindParserSpec(SAMSE{}), step,
                                RecordingMean{seen, support::Mean()},
                                makeWithoutInputContext(files.sources()));
}

TEST(RunMetricWithFinalStep, ChecksEveryRecordBeforeReadingTheNext) {
  struct Case {
    const char* name;
    std::vector<std::string> expected;
    std::vector<std::string> output;
    const char* outcome;
    std::size_t valuesSeen;
    int linesRead;
  };
  const Case cases[] = {
      {"equal", {"1", "2", "3"}, {"1", "2", "5"}, "(no error)", 3, 6},
      {"output one short", {"1", "2", "3"}, {"1", "2"}, "Too few lines in the output file", 2, 5},
      {"output one long", {"1", "2"}, {"1", "2", "3"}, "Too many lines in the output file", 2, 5},
      {"bad output line 2", {"1", "2", "3"}, {"1", "x", "3"}, "Line 2: Unexpected data [input does not start with a digit]", 1, 4},
      {"bad line 2 and short", {"1", "2", "3"}, {"1", "2 "}, "Line 2: Unexpected data [number expected]", 1, 4},
      {"both bad: the output's message", {"1", "a"}, {"1", "1 1"}, "Line 2: Unexpected data [number expected]", 1, 4},
  };
  for (const Case& c : cases) {
    Files files;
    files.expected = c.expected;
    files.output = c.output;
    std::vector<double> seen;
    EXPECT_EQ(messageOf([&] { meanSquaredError(files, &seen); }), c.outcome) << c.name;
    EXPECT_EQ(seen.size(), c.valuesSeen) << c.name;
    EXPECT_EQ(files.usage->linesRead, c.linesRead) << c.name;
    EXPECT_TRUE(files.usage->allClosed()) << c.name;
  }
}

TEST(RunMetricWithFinalStep, ValuesAndNumbering) {
  Files empty;
  std::vector<double> seen;
  // The mean of no values is not a number, and an empty pair of files is not an error.
  EXPECT_TRUE(std::isnan(meanSquaredError(empty, &seen)));

  Files files;
  files.expected = {"0", "0", "0"};
  files.output = {"1", "2", "4"};
  // Squared errors 1, 4, 16: the mean folds from 0.0 in line order.
  EXPECT_EQ(meanSquaredError(files, &seen), 7.0);

  // Under a filter the messages name the line of the files, not the count of the
  // passing records.
  Files filtered;
  filtered.filter = FilterByFeatures{std::nullopt, {"in<1>:keep"}};
  filtered.input = {"a", "b", "keep", "keep"};
  filtered.expected = {"1", "2", "3", "4"};
  filtered.output = {"1", "2", "3", "x"};
  EXPECT_EQ(messageOf([&] { meanSquaredError(filtered, &seen); }),
            "Line 4: Unexpected data [input does not start with a digit]");

  // A one-line source numbers from its own first line.
  Files oneLine;
  oneLine.expected = {"1"};
  oneLine.output = {"?"};
  oneLine.firstLineNo = 7;
  EXPECT_EQ(messageOf([&] { meanSquaredError(oneLine, &seen); }),
            "Line 7: Unexpected data [input does not start with a digit]");
}

TEST(RunMetricWithFinalStep, NumbersDoNotStopAt32Bits) {
  Files files;
  files.expected = {"1", "2", "3"};
  files.output = {"1", "2", "x"};
  // The largest 32-bit number is given to the first line, so the third is 4294967297; a 32-bit
  // counter would have wrapped around to 1.
  files.firstLineNo = 4294967295u;
  std::vector<double> seen;
  EXPECT_EQ(messageOf([&] { meanSquaredError(files, &seen); }),
            "Line 4294967297: Unexpected data [input does not start with a digit]");
  EXPECT_EQ(seen.size(), 2u);
}

TEST(RunMetricWithFinalStep, AFinalStepThatStopsEndsTheReading) {
  struct FirstValue {
    std::optional<double> value;
    // Returning false tells the runner that no further record is needed.
    bool consume(double v) {
      value = v;
      return false;
    }
    // Needs at least one earlier consume, because an empty optional must not be dereferenced.
    double finish() const { return *value; }
  };
  Files files;
  files.expected = {"1", "2", "3"};
  // "x" and "y" are not numbers, so reading past the first record would end in an error instead of
  // 3.
  files.output = {"3", "x", "y"};
  const auto step = [](const ParsedRecordWithoutInput<double, double>& r) { return r.output; };
  EXPECT_EQ(runMetricWithFinalStep(withoutInputContextOps, kindParserSpec(SAMSE{}), step, FirstValue{},
                                   makeWithoutInputContext(files.sources())),
            3.0);
  // One line from each file.
  EXPECT_EQ(files.usage->linesRead, 2);
  EXPECT_TRUE(files.usage->allClosed());
}

TEST(RunAggregatedMetric, PostProcessesAfterReleaseAndDefersTheGraph) {
  Files files;
  files.expected = {"1", "2"};
  files.output = {"1", "4"};
  int graphCalls = 0;
  std::vector<RecordNumber> numbers;
  // This runner also passes the record number to the step; the numbers start at 1.
  const auto step = [&numbers](RecordNumber n, const ParsedRecordWithoutInput<double, double>& r) {
    numbers.push_back(n);
    return r.output - r.expected;
  };
  const auto post = [&files](double sum) {
    // The final step has finished and the sources are already closed when the post-processing is
    // called.
    EXPECT_TRUE(files.usage->allClosed());
    return sum * 10.0;
  };
  const auto graph = [&graphCalls](double) -> std::optional<GraphSeries> {
    ++graphCalls;
    // Throwing makes a graph that is computed too early impossible to miss: the value below can be
    // obtained only if this function has not run.
    throw std::runtime_error("no graph for this data");
  };
  struct Sum {
    double total = 0.0;
    void consume(double v) { total += v; }
    double finish() const { return total; }
  };
  const AggregatedMetricOutput output =
      runAggregatedMetric(withoutInputContextOps, kindParserSpec(SAMSE{}), step, Sum{}, post, graph,
                          makeWithoutInputContext(files.sources()));
  // The differences are 0 and 2, and the post-processing multiplies their sum by 10.
  EXPECT_EQ(valueOf(output.metricOutputResult), 20.0);
  EXPECT_EQ(numbers, (std::vector<RecordNumber>{1, 2}));
  EXPECT_EQ(output.withoutGraph().metricOutputGraph, std::nullopt);
  EXPECT_EQ(graphCalls, 0);
  // The exception of the graph function reaches whoever asks for the graph, not the one who ran
  // the metric.
  EXPECT_THROW(output.withGraph(), std::runtime_error);
  EXPECT_EQ(graphCalls, 1);
}

TEST(RunCorrelation, PearsonEdgeCasesAndLineOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> expected;
    std::vector<std::string> output;
    double pearson;  // NaN stands for not a number
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // No lines give 0, but a single line or a constant side has no variance to divide by and gives
  // not a number.
  const Case cases[] = {
      {"no lines", {}, {}, 0.0},
      {"one line", {"1"}, {"2"}, nan},
      {"constant expected side", {"3", "3", "3"}, {"1", "2", "5"}, nan},
      {"same order", {"0", "1"}, {"0", "1"}, 1.0},
      {"reversed", {"0", "1"}, {"1", "0"}, -1.0},
  };
  for (const Case& c : cases) {
    Files files;
    files.expected = c.expected;
    files.output = c.output;
    const MetricOutput output = runCorrelation(
        [](const std::vector<std::pair<double, double>>& pairs) { return pearsonCorrelation(pairs); },
        files.sources());
    const double value = valueOf(output.metricOutputResult);
    // Not a number is unequal even to itself, so it has to be tested apart from the ordinary
    // values.
    if (std::isnan(c.pearson)) {
      EXPECT_TRUE(std::isnan(value)) << c.name;
    } else {
      EXPECT_DOUBLE_EQ(value, c.pearson) << c.name;
    }
    EXPECT_EQ(output.metricOutputGraph, std::nullopt);
    EXPECT_TRUE(files.usage->allClosed());
  }

  Files files;
  files.expected = {"1", "2", "3"};
  files.output = {"4", "5", "6"};
  std::vector<std::pair<double, double>> seen;
  runCorrelation(
      [&seen](const std::vector<std::pair<double, double>>& pairs) {
        seen = pairs;
        return 0.0;
      },
      files.sources());
  // The pairs arrive with the last line first. The order can change the last bits of a
  // floating-point sum, so it is part of what is checked.
  EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{3, 6}, {2, 5}, {1, 4}}));

  // Every line removed by the filter: no pair at all.
  Files filteredOut;
  filteredOut.filter = FilterByFeatures{std::nullopt, {"in<1>:keep"}};
  filteredOut.input = {"a", "b"};
  filteredOut.expected = {"1", "2"};
  filteredOut.output = {"2", "1"};
  // A filter that lets nothing pass must act like empty files: the result is 0, as in the row
  // without lines.
  EXPECT_EQ(valueOf(runCorrelation(pearsonCorrelation, filteredOut.sources()).metricOutputResult), 0.0);

  Files bad;
  bad.expected = {"1", "2"};
  bad.output = {"1", "two"};
  EXPECT_EQ(messageOf([&] { runCorrelation(pearsonCorrelation, bad.sources()); }),
            "Line 2: Unexpected data [input does not start with a digit]");
}

MetricOutput hashed(std::uint32_t bits, bool likelihood, const Files& files) {
  const std::function<double(double)> identity = [](double x) { return x; };
  // Both branches of the conditional need a common type, which is why the identity is held in a
  // std::function as well.
  return runHashedLogLoss(bits, likelihood ? std::function<double(double)>(logLossToLikelihood) : identity,
                          files.sources());
}

TEST(RunHashedLogLoss, LogLossAndLikelihood) {
  Files files;
  files.expected = {"cat", "dog", "cat"};
  files.output = {"cat:0.6 dog:0.4", "cat:-1.2 dog:-0.4", "cat:0.5 :0.5"};
  const double logLoss = valueOf(hashed(10, false, files).metricOutputResult);
  EXPECT_GT(logLoss, 0.0);
  // The likelihood is the same loss passed through exp(-x) at the end.
  EXPECT_DOUBLE_EQ(valueOf(hashed(10, true, files).metricOutputResult), std::exp(-logLoss));
  EXPECT_TRUE(files.usage->allClosed());

  Files certain;
  certain.expected = {"cat"};
  certain.output = {"cat:1.0"};
  // All of the probability is on the expected word, so the loss is -log 1 = 0.
  EXPECT_EQ(valueOf(hashed(8, false, certain).metricOutputResult), 0.0);

  // The expected text is one word, trailing blank included: it names no bucket mass here.
  Files blank;
  blank.expected = {"cat "};
  blank.output = {"cat:1.0"};
  EXPECT_NE(valueOf(hashed(8, false, blank).metricOutputResult), 0.0);

  Files empty;
  EXPECT_TRUE(std::isnan(valueOf(hashed(10, false, empty).metricOutputResult)));
  // Not a number stays so through the exponential, so the likelihood of nothing does not turn into
  // an ordinary value.
  EXPECT_TRUE(std::isnan(valueOf(hashed(10, true, empty).metricOutputResult)));
}

TEST(RunHashedLogLoss, ErrorsOfTheLines) {
  Files files;
  files.expected = numberedLines("w", 5);
  files.output = {"a:-1", "a:-1", "a:-1 b", "oops", "a:-1"};
  EXPECT_EQ(messageOf([&] { hashed(10, false, files); }), "Line 3: Unexpected data [colon expected]");
  EXPECT_EQ(files.usage->linesRead, 6);
  EXPECT_TRUE(files.usage->allClosed());

  Files shorter;
  shorter.expected = {"a", "b"};
  shorter.output = {"a:0.5"};
  EXPECT_EQ(messageOf([&] { hashed(10, false, shorter); }), "Too few lines in the output file");
}

TEST(RunHashedLogLoss, RefusesBitCountsOf32OrMoreBeforeReading) {
  // The smallest refused count and the largest value of the type.
  for (std::uint32_t bits : {32u, 4294967295u}) {
    Files files;
    files.expected = {"a"};
    files.output = {"a:1"};
    EXPECT_EQ(messageOf([&] { hashed(bits, false, files); }),
              "The bit count of a hashed log-loss metric must be at most 31, not " + std::to_string(bits));
    // The count is checked before any source is opened, so a refused metric leaves the files
    // alone.
    EXPECT_EQ(files.usage->opened, 0);
  }
  Files one;
  one.expected = {"a"};
  one.output = {"a:0.5 b:0.5"};
  // One bit is accepted, so small counts are not refused along with the large ones.
  EXPECT_NO_THROW(hashed(1, false, one));
}

TEST(NoGraph, IsNoneWhateverTheArgument) { EXPECT_FALSE(noGraph(42).has_value()); }

}  // namespace
}  // namespace vantu
