#pragma once

// The per-metric dispatch: sends each of the 34 metrics down its road over one set of
// line sources and returns its MetricOutput.
//
// - The generic road: every metric whose kind has a final step; the kind's parsers and
//   per-item step, folded by the kind's final step.
// - The runners of their own: Pearson and Spearman, the hashed log-loss metrics, the two
//   probabilistic F-measures (the only metrics that return a calibration graph), and
//   CharMatch, the only metric that reads the input text of every item.
// - The Mean/ wrapper, defined for WER, CER and MultiLabel-F only.
//
// Every road opens its files when its streams first pull and releases them when it ends,
// normally or by an exception. Nothing is kept between calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/evaluation/line_pass.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/results.hpp"

namespace vantu {

MetricOutput dispatchMetric(const Metric& metric, const LineSourcesSpecification& sources);

// The generic road of a metric whose kind has a final step: the kind's parsers (for
// MultiLabel-F the word-list pair) and per-item step, folded by the kind's final step,
// or with `bootstrapSamples` by the bootstrap final step.
MetricOutput runGenericRoad(const Metric& metric, std::optional<std::int64_t> bootstrapSamples,
                            const LineSourcesSpecification& sources);

}  // namespace vantu
