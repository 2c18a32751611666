/*
 * Reduces the match counts of all items to one F-measure and a calibration graph. Both public
 * runners only choose a kind tag; the shared template passes the accumulator, the formula with its
 * beta and the graph function to the aggregating runner. The formula is applied once to the sums
 * of all items, so the result is not a mean of per-item F-measures.
 */
#include "vantu/evaluation/probabilistic_roads.hpp"

#include <optional>
#include <utility>

#include "data/statistics/calibration.hpp"
#include "vantu/evaluation/runners.hpp"
#include "vantu/metrics/graph_series.hpp"
#include "vantu/metrics/metric_kinds.hpp"

namespace vantu {

void ProbabilisticFMeasureAccumulator::consume(const ProbabilisticMatchCounts& item) {
  // Both lists grow from the same item in the same call, so a score and its probability keep the
  // same position.
  sums_.matchScores.insert(sums_.matchScores.end(), item.matchScores.begin(), item.matchScores.end());
  sums_.probabilities.insert(sums_.probabilities.end(), item.probabilities.begin(),
                             item.probabilities.end());
  sums_.weightedMatchScore = sums_.weightedMatchScore + item.weightedMatchScore;
  sums_.expectedCount = sums_.expectedCount + item.expectedCount;
}

double probabilisticFMeasure(double beta, const ProbabilisticMatchCounts& aggregated) {
  const double calibration = calibrationScore(aggregated.matchScores, aggregated.probabilities);
  const double recall = aggregated.expectedCount == 0
                            ? 1.0
                            : aggregated.weightedMatchScore / static_cast<double>(aggregated.expectedCount);
  const double betaSquared = beta * beta;
  const double denominator = betaSquared * calibration + recall;
  // Reached when recall is 0 and calibration or beta is 0 too; dividing would give 0/0. Otherwise,
  // with beta 1, calibration 0.8 and recall 0.5, the denominator is 1.3 and the result 2 * 0.8 *
  // (0.5 / 1.3), about 0.615.
  if (denominator == 0.0) return 0.0;
  return (1.0 + betaSquared) * calibration * (recall / denominator);
}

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
