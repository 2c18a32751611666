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
#include "vantu/metrics/matching_specification.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/results.hpp"

namespace vantu {

MetricOutput dispatchMetric(const Metric& metric, const LineSourcesSpecification& sources);

// The generic road of a metric whose kind has a final step: the kind's parsers (for
// MultiLabel-F the word-list pair) and per-item step, folded by the kind's final step,
// or with `bootstrapSamples` by the bootstrap final step.
MetricOutput runGenericRoad(const Metric& metric, std::optional<std::int64_t> bootstrapSamples,
                            const LineSourcesSpecification& sources);

// The word-list pair: expected items as their white-space separated words, output items
// as the words whose probability is at least 0.5 ("word:prob"; a bare word counts as
// certain). The elements of a selected JSON array are taken as they are on both sides.
ParserSpecWithoutInput<std::vector<std::string>, std::vector<std::string>> wordListParsers();
// The same pair as item readings.
ItemReadings<std::vector<std::string>, std::vector<std::string>> wordListReadings();

// The F-measure of one MultiLabel-F line: (w, |expected|, |output|) with w the best
// one-to-one matching weight under the specification; 1.0 for two empty lists.
double lineMultiLabelFMeasure(double beta, const MatchingSpecification& specification,
                              const std::vector<std::string>& expected,
                              const std::vector<std::string>& output);

// The per-line error rate of Mean/WER and Mean/CER: distance / expected length, 1.0 for
// an expected item without units.
double lineErrorRate(std::int64_t distance, std::int64_t expectedLength);

}  // namespace vantu
