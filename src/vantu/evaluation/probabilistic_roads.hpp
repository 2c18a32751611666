#pragma once

// The two probabilistic F-measures, the only metrics that return a calibration graph:
// the accumulation of their per-item match counts, their formula, and their roads (the
// kind's per-item match counts accumulated in line order, then the F-measure of the sums
// with the given beta, and the calibration graph of the sums).

#include <utility>

#include "vantu/results.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/metrics/precision_recall.hpp"

namespace vantu {

// Concatenates the outcomes and probabilities of the items in line order and sums their
// matched scores and expected counts.
class ProbabilisticFMeasureAccumulator {
 public:
  void consume(const ProbabilisticMatchCounts& item);
  ProbabilisticMatchCounts finish() { return std::move(sums_); }

 private:
  ProbabilisticMatchCounts sums_;
};
inline ProbabilisticFMeasureAccumulator probabilisticFMeasureAccumulator() { return {}; }

// F = (1 + b·b)·C·(R / (b·b·C + R)) with C the calibration of the probabilities against
// the outcomes and R the matched sum over the expected count (1 when there is no expected
// entity); 0 when b·b·C + R is 0.
double probabilisticFMeasure(double beta, const ProbabilisticMatchCounts& aggregated);

MetricOutput runProbabilisticMultiLabelFMeasure(double beta, const LineSourcesSpecification& sources);
MetricOutput runProbabilisticSoftFMeasure(double beta, const LineSourcesSpecification& sources);

}  // namespace vantu
