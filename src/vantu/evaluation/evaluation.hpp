#pragma once

// The evaluation entry: every output of a specification against every evaluation scheme,
// the evaluation of one output (empty-output check, line sources, road), and the two
// bootstrap roads, which value the metric on resamples of the per-item values.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/sources/smart_source.hpp"
#include "data/statistics/bootstrap.hpp"
#include "vantu/results.hpp"
#include "vantu/inputs/output_order.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/metrics/final_calculation.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/metrics/matching_specification.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/metric_kinds.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

// Evaluates every output of the specification (outer loop) against every scheme (inner
// loop), each pair reading its files anew, and returns per output its source and one
// MetricOutput per scheme, in scheme order. The outputs are sorted stably by the natural
// order of their printed sources. The first failure ends the whole call; a number of
// bootstrap samples below 1 is refused before anything is read.
std::vector<OutputResults> evaluateSpecification(const VantuSpecification& specification);

// One metric on one output whose challenge part already carries the scheme's
// preprocessing and filter: an output file of size 0 raises EmptyOutput before anything
// else; then the plain road (dispatchMetric) or, with a number of samples and a metric
// that has one, a bootstrap road.
MetricOutput evaluateDataSource(const Metric& metric, std::optional<std::int64_t> bootstrapSamples,
                                const ChallengeDataSource& challenge, const SmartSourceSpec& output);

// EmptyOutput for a local output file of 0 bytes (symbolic links followed; a compressed
// file counts by its own size). Other sources are not checked. A failing status query
// raises std::filesystem::filesystem_error.
void checkOutputNotEmpty(const SmartSourceSpec& output);

// Refuses a number of bootstrap samples below 1 (std::invalid_argument).
void checkBootstrapSamples(std::int64_t samples);

// Whether the metric has a bootstrap road: the 26 metrics of the generic final
// calculation (MultiLabel-F included) and Mean of MultiLabel-F.
bool hasBootstrapRoad(const Metric& metric);

// The generic bootstrap road: the generic road of the dispatch with the bootstrap final
// step. The metric is one of the 26 with a final calculation.
MetricOutput evaluateWithBootstrap(const Metric& metric, std::int64_t samples,
                                   const LineSourcesSpecification& sources);

// Mean of MultiLabel-F: one F-score per line (labels read as plain MultiLabel-F reads
// them: output words below probability 0.5 dropped), then the mean on every resample.
MetricOutput evaluateMeanMultiLabelWithBootstrap(double beta, const MatchingSpecification& specification,
                                                 std::int64_t samples,
                                                 const LineSourcesSpecification& sources);

// Values every resample of `values` with a fresh step from `freshStep` and collects the
// values in the order of the resamples.
template <typename Value, typename FreshStep>
std::vector<MetricValue> resampledValues(std::int64_t samples, const std::vector<Value>& values,
                                         FreshStep freshStep) {
  return bootstrapResampleItems(samples, values, [&freshStep](Resample<Value>& resample) {
    FinalStepPtr<Value> step = freshStep();
    while (const Value* value = resample.next()) step->consume(*value);
    return metricOutputValue(step->finish());
  });
}

// The bootstrap final step: keeps every per-item value, then values each of the
// `samples` resamples with a fresh continueVantuCalculations(kind, metric) and yields
// BootstrapResampling of those values, no graph. The selection is checked when the step
// is built, before any item.
template <typename Value>
class BootstrapFinalStep final : public FinalStep<Value> {
 public:
  BootstrapFinalStep(SAMetric kind, Metric metric, std::int64_t samples)
      : kind_(std::move(kind)), metric_(std::move(metric)), samples_(samples) {
    checkFinalStepSelection(kind_.index(), metric_);
  }
  void consume(const Value& value) override { values_.push_back(value); }
  MetricOutput finish() override {
    std::vector<MetricValue> sampleValues = resampledValues(
        samples_, values_, [this] { return continueVantuCalculations<Value>(kind_, metric_); });
    return MetricOutput{BootstrapResampling{std::move(sampleValues)}, std::nullopt};
  }

 private:
  SAMetric kind_;
  Metric metric_;
  std::int64_t samples_;
  std::vector<Value> values_;
};

template <typename Value>
FinalStepPtr<Value> bootstrapFinalStep(const SAMetric& kind, const Metric& metric, std::int64_t samples) {
  return std::make_unique<BootstrapFinalStep<Value>>(kind, metric, samples);
}

}  // namespace vantu
