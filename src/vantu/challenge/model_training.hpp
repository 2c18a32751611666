#pragma once

// --train: a SimpleMixEnsemble model from one evaluation of every output against every
// scheme. Each scheme whose first "P" is 2 and that has an "m" operation gives a rule: the
// scheme's first "m" expression and the file name of the output that scored best.

#include <cstddef>
#include <vector>

#include "vantu/challenge/model.hpp"
#include "vantu/inputs/output_order.hpp"
#include "vantu/inputs/missing_path_errors.hpp"
#include "vantu/inputs/data_format.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/metrics/metric_ordering.hpp"

namespace vantu {

struct Metric;

// The position of the best result of a row (one result per output, in output order), by
// laterValueWins: the best in the metric's direction, the last of equal values, never a
// NaN over another value, and a NaN first result never replaced. A single result is
// chosen as it is; with several, each must be a SimpleRun (otherwise std::runtime_error,
// as bootstrap samples give no single value to compare).
std::size_t bestResultIndex(MetricOrdering ordering, const std::vector<const MetricResult*>& row);

// The rules of the evaluated outputs: scheme k is paired with the k-th result of every
// output. Throws std::runtime_error when a chosen output is no file.
SimpleMixEnsembleModel modelFromResults(const std::vector<EvaluationScheme>& schemes,
                                        const std::vector<OutputResults>& outputs);

// Evaluates the specification (its failures pass through) and makes the model.
SimpleMixEnsembleModel trainModel(ModelType modelType, const VantuSpecification& specification);

}  // namespace vantu
