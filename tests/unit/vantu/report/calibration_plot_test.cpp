/*
 * Follows calibration data from evaluation results to PNG files. Results are held per output, each
 * with one metric output per scheme in scheme order; the lines for one scheme are gathered across
 * the outputs, joined with a diagonal into a chart, and written under a numbered name. Schemes
 * without graph data are passed over and take no number, while a scheme with graph data whose
 * metric has no chart raises NoGraphForMetric.
 */
#include "vantu/report/calibration_plot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/chart_images.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {
namespace {

using testing::TempDir;
using testing::drawnLine;
using testing::expectChartPng;
using testing::pixelsOfColour;

const Metric probabilisticSoftF{ProbabilisticSoftFMeasure{1.0}};

// The 0.5 is filler; the tests turn on whether a graph is there. An empty point list still counts
// as a graph, unlike std::nullopt.
MetricOutput withGraph(std::vector<std::pair<double, double>> points) {
  return MetricOutput{SimpleRun{0.5}, GraphSeries{std::move(points)}};
}
MetricOutput withoutGraph() { return MetricOutput{SimpleRun{0.25}, std::nullopt}; }

// A plausible smoothed calibration curve, under the diagonal.
std::vector<std::pair<double, double>> curve(double slope) {
  std::vector<std::pair<double, double>> points;
  // y is slope * x^2 with x = i / 100, capped at 1: with slope 2, i = 80 would give 1.28 and
  // becomes 1.
  for (int i = 5; i <= 95; ++i) points.emplace_back(i * 0.01, std::min(1.0, slope * i * i * 0.0001));
  return points;
}

TEST(GraphFileName, NumberGoesBeforeTheExtensionOfTheLastComponent) {
  // Number 0 leaves the path alone. A dot in a directory name starts no extension, so "a.b/g" gets
  // its number at the end, and "run.tar.png" is split at its last dot.
  const struct {
    const char* path;
    std::size_t number;
    const char* expected;
  } cases[] = {
      {"calib.png", 0, "calib.png"},      {"calib.png", 1, "calib-1.png"},
      {"calib.png", 12, "calib-12.png"},  {"calib", 1, "calib-1"},
      {"run.tar.png", 1, "run.tar-1.png"}, {"plots/g.png", 1, "plots/g-1.png"},
      {"a.b/g", 1, "a.b/g-1"},            {"a.b/g", 0, "a.b/g"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graphFileName(c.path, c.number), c.expected) << c.path << " " << c.number;
  }
}

TEST(CalibrationChart, DiagonalFirstThenOneLinePerOutputWithAGraph) {
  // Index 1 picks the second metric output of each entry. The first and third entries have a graph
  // there and the second has none, so two lines join the diagonal.
  const std::vector<OutputResults> results = {
      {FilePathSpec{"test-A/out.tsv"}, {withoutGraph(), withGraph({{0.2, 0.1}, {0.8, 0.9}})}},
      {Stdin{}, {withoutGraph(), withoutGraph()}},
      {Https{"https://example.org/out.tsv"}, {withoutGraph(), withGraph({})}},
  };
  EXPECT_TRUE(schemeGraphLines(results, 0).empty());

  const LineChart chart =
      calibrationChart(EvaluationScheme(probabilisticSoftF, {}), schemeGraphLines(results, 1));
  EXPECT_EQ(chart.title, "Vantu Graph / Calibration / Loess / Probabilistic-Soft-F1.0");
  ASSERT_EQ(chart.lines.size(), 3u);
  EXPECT_EQ(chart.lines[0].label, "Perfect");
  EXPECT_EQ(chart.lines[0].points, (std::vector<std::pair<double, double>>{{0.0, 0.0}, {1.0, 1.0}}));
  EXPECT_EQ(chart.lines[1].label, "test-A/out.tsv");
  EXPECT_EQ(chart.lines[1].points, (std::vector<std::pair<double, double>>{{0.2, 0.1}, {0.8, 0.9}}));
  EXPECT_EQ(chart.lines[2].label, "https://example.org/out.tsv");
  // A graph without points keeps its line instead of being dropped.
  EXPECT_TRUE(chart.lines[2].points.empty());

  const LineChart withOperations =
      calibrationChart(readsEvaluationScheme("Probabilistic-Soft-F2.0:l").scheme, {});
  // The operation after the metric, ":l", is carried into the title.
  EXPECT_EQ(withOperations.title, "Vantu Graph / Calibration / Loess / Probabilistic-Soft-F2.0:l");
}

TEST(CalibrationChart, OtherMetricsHaveNoChart) {
  for (const Metric& metric : {Metric{ProbabilisticMultiLabelFMeasure{1.0}}, Metric{RMSE{}}}) {
    try {
      // No lines are passed, so the metric alone must cause the error.
      calibrationChart(EvaluationScheme(metric, {}), {});
      ADD_FAILURE() << showMetric(metric) << " gave a chart";
    } catch (const NoGraphForMetric& e) {
      EXPECT_STREQ(e.what(), "No graph for this metric!");
    }
  }
}

TEST(PlotCalibrationGraphs, OneFilePerSchemeWithGraphsNumberedInOrder) {
  const TempDir dir;
  const std::vector<EvaluationScheme> schemes = {
      EvaluationScheme(Metric{RMSE{}}, {}),
      EvaluationScheme(probabilisticSoftF, {}),
      EvaluationScheme(Metric{FMeasure{1.0}}, {}),
      EvaluationScheme(Metric{ProbabilisticSoftFMeasure{2.0}}, {}),
  };
  const std::vector<OutputResults> results = {
      {FilePathSpec{"out-a.tsv"}, {withoutGraph(), withGraph(curve(1.0)), withoutGraph(), withGraph(curve(1.0))}},
      {FilePathSpec{"out-b.tsv"}, {withoutGraph(), withGraph(curve(2.0)), withoutGraph(), withoutGraph()}},
  };
  // Schemes 1 and 3, counting from 0, have graphs and get the numbers 0 and 1, so the files are
  // calib.png and calib-1.png.
  plotCalibrationGraphs(dir.file("calib.png"), schemes, results);

  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"calib-1.png", "calib.png"}));
  expectChartPng(dir.file("calib.png"));
  expectChartPng(dir.file("calib-1.png"));
  // The first chart has the diagonal and two outputs; the second starts its colours
  // afresh, so its one output takes the second colour and nothing takes the third.
  EXPECT_GT(pixelsOfColour(dir.file("calib.png"), defaultLineColours[0]), drawnLine);
  EXPECT_GT(pixelsOfColour(dir.file("calib.png"), defaultLineColours[1]), drawnLine);
  EXPECT_GT(pixelsOfColour(dir.file("calib.png"), defaultLineColours[2]), drawnLine);
  EXPECT_GT(pixelsOfColour(dir.file("calib-1.png"), defaultLineColours[0]), drawnLine);
  EXPECT_GT(pixelsOfColour(dir.file("calib-1.png"), defaultLineColours[1]), drawnLine);
  EXPECT_EQ(pixelsOfColour(dir.file("calib-1.png"), defaultLineColours[2]), 0);
}

TEST(PlotCalibrationGraphs, SchemeOfAnotherMetricWithAGraphStopsTheRun) {
  const EvaluationScheme soft(probabilisticSoftF, {});
  const EvaluationScheme multiLabel(Metric{ProbabilisticMultiLabelFMeasure{1.0}}, {});
  const std::vector<OutputResults> results = {
      {FilePathSpec{"out.tsv"}, {withGraph(curve(1.0)), withGraph(curve(1.0))}},
  };
  // Charts are written one by one in scheme order, so a chart finished before the failing scheme
  // remains, and nothing after that scheme is written.
  const struct {
    const char* name;
    std::vector<EvaluationScheme> schemes;
    std::vector<std::string> filesLeft;
  } cases[] = {
      {"soft first: its chart stays", {soft, multiLabel}, {"calib.png"}},
      {"multi-label first: nothing written", {multiLabel, soft}, {}},
  };
  for (const auto& c : cases) {
    // A fresh directory for each case, or the chart left by the first would be counted in the
    // second.
    const TempDir dir;
    EXPECT_THROW(plotCalibrationGraphs(dir.file("calib.png"), c.schemes, results), NoGraphForMetric) << c.name;
    EXPECT_EQ(dir.entries(), c.filesLeft) << c.name;
  }
}

TEST(PlotCalibrationGraphs, UnreadableMetricOfASchemeWithoutGraphsIsNeverRead) {
  const TempDir dir;
  const std::vector<EvaluationScheme> schemes = {EvaluationScheme::deferred("no-such-metric", {}),
                                                 EvaluationScheme(probabilisticSoftF, {})};
  const std::vector<OutputResults> results = {{Stdin{}, {withoutGraph(), withGraph(curve(1.0))}}};
  // The first scheme has no graph, so it is passed over before its metric text has to be read. It
  // takes no number either, so the file is plain g.png.
  EXPECT_NO_THROW(plotCalibrationGraphs(dir.file("g.png"), schemes, results));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"g.png"});
}

TEST(PlotCalibrationGraphs, NoGraphAnywhereWritesNothing) {
  const TempDir dir;
  const std::vector<OutputResults> results = {{Stdin{}, {withoutGraph()}}};
  plotCalibrationGraphs(dir.file("g.png"), {EvaluationScheme(probabilisticSoftF, {})}, results);
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace vantu
