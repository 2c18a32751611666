#pragma once

// Calibration charts of --plot-graph: after a plain evaluation, one line chart per
// evaluation scheme whose results carry a calibration graph, with the "Perfect" diagonal
// first and then one line per evaluated output.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "vantu/inputs/output_order.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/report/line_chart.hpp"
#include "vantu/results.hpp"

namespace vantu {

// A scheme of a metric other than Probabilistic-Soft-F has a graph:
// "No graph for this metric!".
class NoGraphForMetric : public std::runtime_error {
 public:
  NoGraphForMetric();
};

// The file of chart k: the path itself for k = 0; otherwise the path with "-" and k put
// before the extension of its last component ("calib.png" -> "calib-1.png",
// "calib" -> "calib-1", "a.b/g" -> "a.b/g-1").
std::string graphFileName(const std::string& graphFilePath, std::size_t chartNumber);

// One line per output whose result for scheme `schemeIndex` carries a graph, in the order
// of the outputs, labelled with the output's path ("-" for standard input, the address
// for the web). A graph without points still gives a line.
std::vector<ChartLine> schemeGraphLines(const std::vector<OutputResults>& results, std::size_t schemeIndex);

// The chart of a scheme: the title "Vantu Graph / Calibration / Loess / " followed by the
// scheme's text, the diagonal (0,0)-(1,1) labelled "Perfect", then `graphLines`. Throws
// NoGraphForMetric unless the scheme's metric is Probabilistic-Soft-F.
LineChart calibrationChart(const EvaluationScheme& scheme, std::vector<ChartLine> graphLines);

// Writes, in scheme order, the chart of every scheme that has at least one graph; the
// charts are numbered from 0 and named by graphFileName. A scheme without graphs is
// skipped and its metric not read. The first failure ends the call; charts written before
// it stay. Result lists must hold one MetricOutput per scheme.
void plotCalibrationGraphs(const std::string& graphFilePath, const std::vector<EvaluationScheme>& schemes,
                           const std::vector<OutputResults>& results);

}  // namespace vantu
