#pragma once

// The bootstrap roads: the metric valued on resamples of the per-item values of one pass.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "data/statistics/bootstrap.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/metrics/matching_specification.hpp"
#include "vantu/results.hpp"

namespace vantu {

struct Metric;

// Refuses a number of bootstrap samples below 1 (std::invalid_argument).
void checkBootstrapSamples(std::int64_t samples);

// Whether the metric has a bootstrap road: the 26 metrics whose kind has a final step
// (MultiLabel-F included) and Mean of MultiLabel-F.
bool hasBootstrapRoad(const Metric& metric);

// The generic bootstrap road: the generic road of the dispatch with the bootstrap final
// step. The metric is one whose kind has a final step.
MetricOutput evaluateWithBootstrap(const Metric& metric, std::int64_t samples,
                                   const LineSourcesSpecification& sources);

// Mean of MultiLabel-F: one F-score per line (labels read as plain MultiLabel-F reads
// them: output words below probability 0.5 dropped), then the mean on every resample.
MetricOutput evaluateMeanMultiLabelWithBootstrap(double beta, const MatchingSpecification& specification,
                                                 std::int64_t samples,
                                                 const LineSourcesSpecification& sources);

// The bootstrap final step: keeps every per-item value of the pass, then values each
// resample with a fresh final step, made by `freshStep()`, on `threads` threads, and
// yields BootstrapResampling of those values in the order of the resamples, no graph.
template <typename Value, typename FreshStep>
class BootstrapFinalStep {
 public:
  BootstrapFinalStep(std::int64_t samples, unsigned threads, FreshStep freshStep)
      : samples_(samples), threads_(threads), freshStep_(std::move(freshStep)) {}

  void consume(const Value& value) { values_.push_back(value); }

  MetricOutput finish() {
    std::vector<MetricValue> sampleValues =
        bootstrapResampleItems(samples_, values_, threads_, [this](Resample<Value>& resample) {
          auto step = freshStep_();
          resample.forEachItem([&step](const Value& value) { step.consume(value); });
          return MetricValue(step.finish());
        });
    return MetricOutput{BootstrapResampling{std::move(sampleValues)}, std::nullopt};
  }

 private:
  std::int64_t samples_;
  unsigned threads_;
  FreshStep freshStep_;
  std::vector<Value> values_;
};

template <typename Value, typename FreshStep>
BootstrapFinalStep<Value, FreshStep> bootstrapFinalStep(std::int64_t samples, unsigned threads, FreshStep freshStep) {
  return BootstrapFinalStep<Value, FreshStep>(samples, threads, std::move(freshStep));
}

}  // namespace vantu
