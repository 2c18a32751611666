#pragma once

// The roads of the two probabilistic F-measures, the only metrics that return a
// calibration graph: the kind's per-item match counts accumulated in line order, then the
// F-measure of the sums with the given beta, and the calibration graph of the sums.

#include "vantu/results.hpp"
#include "vantu/inputs/line_source.hpp"

namespace vantu {

MetricOutput runProbabilisticMultiLabelFMeasure(double beta, const LineSourcesSpecification& sources);
MetricOutput runProbabilisticSoftFMeasure(double beta, const LineSourcesSpecification& sources);

}  // namespace vantu
