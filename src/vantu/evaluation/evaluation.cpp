#include "vantu/evaluation/evaluation.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>

#include "vantu/evaluation/bootstrap_roads.hpp"
#include "vantu/evaluation/metric_dispatch.hpp"
#include "vantu/evaluation/preprocessing.hpp"
#include "vantu/evaluation/runners.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/metrics/metric_kinds.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

void checkBootstrapSamples(std::int64_t samples) {
  if (samples < 1) {
    throw std::invalid_argument("the number of bootstrap samples must be at least 1, not " +
                                std::to_string(samples));
  }
}

void checkOutputNotEmpty(const SmartSourceSpec& output) {
  const auto* file = std::get_if<FilePathSpec>(&output);
  if (file == nullptr) return;
  if (std::filesystem::file_size(file->path) == 0) throw emptyOutputException();
}

bool hasBootstrapRoad(const Metric& metric) {
  if (const auto* mean = std::get_if<Mean>(&metric)) {
    return std::holds_alternative<MultiLabelFMeasure>(*mean->innerMetric);
  }
  return hasFinalStep(metric);
}

MetricOutput evaluateDataSource(const Metric& metric, std::optional<std::int64_t> bootstrapSamples,
                                const ChallengeDataSource& challenge, const SmartSourceSpec& output) {
  checkOutputNotEmpty(output);
  const LineSourcesSpecification sources = dataSourceLineSources(DataSource{challenge, output});
  if (!bootstrapSamples || !hasBootstrapRoad(metric)) return dispatchMetric(metric, sources);
  checkBootstrapSamples(*bootstrapSamples);
  if (const auto* mean = std::get_if<Mean>(&metric)) {
    const auto& inner = std::get<MultiLabelFMeasure>(*mean->innerMetric);
    return evaluateMeanMultiLabelWithBootstrap(inner.beta, inner.matchingSpecification,
                                               *bootstrapSamples, sources);
  }
  return evaluateWithBootstrap(metric, *bootstrapSamples, sources);
}

MetricOutput evaluateWithBootstrap(const Metric& metric, std::int64_t samples,
                                   const LineSourcesSpecification& sources) {
  return runGenericRoad(metric, samples, sources);
}

MetricOutput evaluateMeanMultiLabelWithBootstrap(double beta, const MatchingSpecification& specification,
                                                 std::int64_t samples,
                                                 const LineSourcesSpecification& sources) {
  auto lineFMeasure = [beta, specification](const auto& record) {
    return lineMultiLabelFMeasure(beta, specification, record.expected, record.output);
  };
  // Every resample is valued by the plain mean of its per-line F-scores.
  auto plainMean = [] { return continueVantuCalculations(SAMSE{}, MSE{}); };
  return runMetricWithFinalStep(withoutInputContextOps, wordListParsers(), std::move(lineFMeasure),
                                bootstrapFinalStep<double>(samples, plainMean), makeWithoutInputContext(sources));
}

std::vector<OutputResults> evaluateSpecification(const VantuSpecification& specification) {
  if (specification.bootstrapSamples) checkBootstrapSamples(*specification.bootstrapSamples);
  const std::vector<DataSource> dataSources = collectDataSources(false, specification);
  std::vector<OutputResults> results;
  results.reserve(dataSources.size());
  for (const DataSource& dataSource : dataSources) {
    std::vector<MetricOutput> outputs;
    for (std::size_t i = 0; i < specification.metrics.size(); ++i) {
      const EvaluationScheme& scheme = specification.metrics.at(i);
      const DataSource schemed = applySchemeToDataSource(scheme, dataSource);
      outputs.push_back(evaluateDataSource(evaluationSchemeMetric(scheme), specification.bootstrapSamples,
                                           schemed.dataSourceChallengeData, schemed.dataSourceOut));
    }
    results.emplace_back(dataSource.dataSourceOut, std::move(outputs));
  }
  std::stable_sort(results.begin(), results.end(), [](const OutputResults& a, const OutputResults& b) {
    return compareOutputsNaturally(a, b) < 0;
  });
  return results;
}

}  // namespace vantu
