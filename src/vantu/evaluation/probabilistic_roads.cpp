#include "vantu/evaluation/probabilistic_roads.hpp"

#include <optional>
#include <utility>

#include "vantu/evaluation/runners.hpp"
#include "vantu/metrics/graph_series.hpp"
#include "vantu/metrics/metric_kinds.hpp"

namespace vantu {

namespace {

std::optional<GraphSeries> probabilisticCalibrationGraph(const ProbabilisticMatchCounts& counts) {
  return calibrationGraphPoints(counts.matchScores, counts.probabilities);
}

template <typename Tag>
MetricOutput probabilisticFMeasureRoad(const Tag& tag, double beta, const LineSourcesSpecification& sources) {
  auto fScore = [beta](const ProbabilisticMatchCounts& counts) { return probabilisticFMeasure(beta, counts); };
  return runProbabilisticFMeasure(tag, probabilisticFMeasureAccumulator(), std::move(fScore),
                                  probabilisticCalibrationGraph, sources)
      .withGraph();
}

}  // namespace

MetricOutput runProbabilisticMultiLabelFMeasure(double beta, const LineSourcesSpecification& sources) {
  return probabilisticFMeasureRoad(SAProbabilisticMultiLabelFMeasure{}, beta, sources);
}

MetricOutput runProbabilisticSoftFMeasure(double beta, const LineSourcesSpecification& sources) {
  return probabilisticFMeasureRoad(SAProbabilisticSoftFMeasure{}, beta, sources);
}

}  // namespace vantu
