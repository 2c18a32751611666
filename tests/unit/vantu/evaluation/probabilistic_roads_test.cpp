/*
 * Tests the F-measure that combines calibration with recall, first as a formula on hand-made
 * counts and then through the runner on lines held in memory. The runner parses each pair of
 * lines, gathers outcomes, probabilities and the number of expected entities in line order, and
 * hands the sums to one function for the value and another for the graph. The graph function must
 * wait until a graph is asked for.
 */
#include "vantu/evaluation/probabilistic_roads.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "fixtures/exception_messages.hpp"
#include "fixtures/memory_line_sources.hpp"
#include "vantu/evaluation/runners.hpp"
#include "vantu/metrics/graph_series.hpp"
#include "vantu/metrics/metric_kinds.hpp"

namespace vantu {
namespace {

using testing::messageOf;
using Files = testing::MemoryFiles;

double valueOf(const MetricResult& result) { return std::get<SimpleRun>(result).value; }

// With calibration C and recall R the value is (1 + b²)·C·R / (b²·C + R). The cases cover the ends
// where a part has nothing to divide by.
TEST(ProbabilisticFMeasure, Formula) {
  const auto counts = [](std::vector<double> outcomes, std::vector<double> probabilities, double matched,
                         std::size_t expected) {
    return ProbabilisticMatchCounts{std::move(outcomes), std::move(probabilities), matched, expected};
  };
  // No entity anywhere: C = 1, R = 1.
  EXPECT_EQ(probabilisticFMeasure(1.0, counts({}, {}, 0.0, 0)), 1.0);
  // Expected entities but no output: C = 1, R = 0.
  EXPECT_EQ(probabilisticFMeasure(1.0, counts({}, {}, 0.0, 3)), 0.0);
  // No expected entity, some outputs: R = 1 and F = (1 + b²)·C / (b²·C + 1).
  const double calibration = 1.0 - std::fabs(0.5 - 0.0);  // one probability: its distance to the outcome
  // With C = 0.5 and b = 2 this is 2.5 / 3, about 0.83.
  EXPECT_DOUBLE_EQ(probabilisticFMeasure(2.0, counts({0.0}, {0.5}, 0.0, 0)),
                   5.0 * calibration / (4.0 * calibration + 1.0));
  // C = 0 and R = 0 give 0, not a division by zero.
  EXPECT_EQ(probabilisticFMeasure(1.0, counts({0.0}, {1.0}, 0.0, 2)), 0.0);
}

TEST(RunProbabilisticFMeasure, AccumulatesInLineOrderAndDefersTheGraph) {
  Files files;
  files.expected = {"a b", "c"};
  files.output = {"a:0.9 x:0.2", "c:0.6"};
  int graphCalls = 0;
  const AggregatedMetricOutput output = runProbabilisticFMeasure(
      SAProbabilisticMultiLabelFMeasure{}, probabilisticFMeasureAccumulator(),
      [](const ProbabilisticMatchCounts& sums) {
        // "a" and "c" are expected and give outcome 1, "x" is not and gives 0. The expected "b"
        // was never output, so it has no entry here and appears just in the count of 3.
        EXPECT_EQ(sums.matchScores, (std::vector<double>{1.0, 0.0, 1.0}));
        EXPECT_EQ(sums.probabilities, (std::vector<double>{0.9, 0.2, 0.6}));
        EXPECT_EQ(sums.expectedCount, 3u);
        return probabilisticFMeasure(1.0, sums);
      },
      [&graphCalls](const ProbabilisticMatchCounts& sums) -> std::optional<GraphSeries> {
        ++graphCalls;
        return calibrationGraphPoints(sums.matchScores, sums.probabilities);
      },
      files.sources());
  const double value = valueOf(output.metricOutputResult);
  EXPECT_GT(value, 0.0);
  EXPECT_LE(value, 1.0);
  // Computing the value must not have touched the graph function.
  EXPECT_EQ(graphCalls, 0);
  EXPECT_TRUE(output.withGraph().metricOutputGraph.has_value());
  // Asking a second time must reuse the first graph, which the count of one call below proves.
  output.withGraph();
  EXPECT_EQ(graphCalls, 1);

  Files bad;
  bad.expected = {"A:1"};
  // The entity itself is well formed; the text after it is what fails, since the whole line must
  // be consumed.
  bad.output = {"A:1 junk"};
  EXPECT_EQ(messageOf([&] {
              runProbabilisticFMeasure(SAProbabilisticSoftFMeasure{}, probabilisticFMeasureAccumulator(),
                                       [](const ProbabilisticMatchCounts& s) { return probabilisticFMeasure(1.0, s); },
                                       noGraph<ProbabilisticMatchCounts>, bad.sources());
            }),
            "Line 1: Unexpected data [endOfInput]");
}

}  // namespace
}  // namespace vantu
