#include "vantu/evaluation/evaluation.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>

#include "vantu/evaluation/bootstrap_roads.hpp"
#include "vantu/evaluation/metric_dispatch.hpp"
#include "vantu/evaluation/preprocessing.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

void checkOutputNotEmpty(const SmartSourceSpec& output) {
  const auto* file = std::get_if<FilePathSpec>(&output);
  if (file == nullptr) return;
  if (std::filesystem::file_size(file->path) == 0) throw emptyOutputException();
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
