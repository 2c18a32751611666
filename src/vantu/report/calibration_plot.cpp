/*
 * Draws one calibration chart per evaluation scheme that has graph data. For each scheme index the
 * graphs are gathered across all outputs, wrapped in a titled chart with a reference diagonal, and
 * written as a PNG under a numbered name. Schemes and each output's result list are matched by
 * position alone, so both must keep the same order.
 */
#include "vantu/report/calibration_plot.hpp"

#include <optional>
#include <utility>
#include <variant>

#include "data/sources/smart_source.hpp"
#include "support/fatal.hpp"
#include "support/paths.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {

NoGraphForMetric::NoGraphForMetric() : std::runtime_error("No graph for this metric!") {}

std::string graphFileName(const std::string& graphFilePath, std::size_t chartNumber) {
  if (chartNumber == 0) return graphFilePath;
  const std::string extension = support::pathExtension(graphFilePath);
  // Cutting by length relies on the extension being the path's suffix, dot included.
  return graphFilePath.substr(0, graphFilePath.size() - extension.size()) + "-" +
         std::to_string(chartNumber) + extension;
}

std::vector<ChartLine> schemeGraphLines(const std::vector<OutputResults>& results, std::size_t schemeIndex) {
  std::vector<ChartLine> lines;
  for (const auto& [source, outputs] : results) {
    if (schemeIndex >= outputs.size()) {
      support::fatal("an output has no result for evaluation scheme " + std::to_string(schemeIndex));
    }
    if (const std::optional<GraphSeries>& graph = outputs[schemeIndex].metricOutputGraph) {
      lines.push_back({recoverPath(source), graph->graphPoints});
    }
  }
  return lines;
}

LineChart calibrationChart(const EvaluationScheme& scheme, std::vector<ChartLine> graphLines) {
  const Metric& metric = scheme.metric();
  if (!std::holds_alternative<ProbabilisticSoftFMeasure>(metric)) throw NoGraphForMetric();
  LineChart chart{"Vantu Graph / Calibration / Loess / " + showSchemeParts(metric, scheme.operations()), {}};
  // Being first, the diagonal takes the first default colour and stretches both axes to cover at
  // least 0 to 1.
  chart.lines.push_back({"Perfect", {{0.0, 0.0}, {1.0, 1.0}}});
  for (ChartLine& line : graphLines) chart.lines.push_back(std::move(line));
  return chart;
}

void plotCalibrationGraphs(const std::string& graphFilePath, const std::vector<EvaluationScheme>& schemes,
                           const std::vector<OutputResults>& results) {
  std::size_t chartNumber = 0;
  for (std::size_t i = 0; i < schemes.size(); ++i) {
    std::vector<ChartLine> graphLines = schemeGraphLines(results, i);
    // Must precede calibrationChart, which throws for other metrics even without lines.
    if (graphLines.empty()) continue;
    const LineChart chart = calibrationChart(schemes[i], std::move(graphLines));
    writeLineChartPng(chart, graphFileName(graphFilePath, chartNumber));
    // Counts written charts, not schemes: if only schemes 0 and 2 have graphs, they become charts
    // 0 and 1.
    ++chartNumber;
  }
}

}  // namespace vantu
