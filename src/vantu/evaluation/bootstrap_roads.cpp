/*
 * Chooses and runs the bootstrap evaluation of a metric. Metrics with a final step go through the
 * generic road, while Mean of MultiLabel-F first gets one score per line and then averages these
 * on each resample. Callers ask hasBootstrapRoad first; the evaluating functions here do not test
 * the number of samples themselves.
 */
#include "vantu/evaluation/bootstrap_roads.hpp"

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "vantu/evaluation/metric_dispatch.hpp"
#include "vantu/evaluation/runners.hpp"
#include "vantu/metrics/metric_kinds.hpp"
#include "vantu/metrics/per_item_steps.hpp"

namespace vantu {

void checkBootstrapSamples(std::int64_t samples) {
  if (samples < 1) {
    throw std::invalid_argument("the number of bootstrap samples must be at least 1, not " +
                                std::to_string(samples));
  }
}

bool hasBootstrapRoad(const Metric& metric) {
  // Mean is decided by its inner metric alone: MultiLabel-F gives true, any other inner metric
  // false, without asking hasFinalStep.
  if (const auto* mean = std::get_if<Mean>(&metric)) {
    return std::holds_alternative<MultiLabelFMeasure>(*mean->innerMetric);
  }
  return hasFinalStep(metric);
}

MetricOutput evaluateWithBootstrap(const Metric& metric, std::int64_t samples,
                                   const LineSourcesSpecification& sources) {
  return runGenericRoad(metric, samples, sources);
}

MetricOutput evaluateMeanMultiLabelWithBootstrap(double beta, const MatchingSpecification& specification,
                                                 std::int64_t samples,
                                                 const LineSourcesSpecification& sources) {
  // `specification` is captured by reference, which holds because the fold yields its finished
  // result before this function returns.
  const auto lineFMeasure = [beta, &specification](const TokenList& expected, const TokenList& output) {
    return lineMultiLabelFMeasure(beta, specification, expected, output);
  };
  // Every resample is valued by the plain mean of its per-line F-scores.
  auto plainMean = [] { return continueVantuCalculations(SAMSE{}, MSE{}); };
  return foldItemValues(wordListReadings(), lineFMeasure,
                        bootstrapFinalStep<double>(samples, sources.threads, plainMean), sources);
}

}  // namespace vantu
