/*
 * Turns evaluation results into ensemble rules. trainModel evaluates the specification once and
 * hands the metric list and the per-output results to modelFromResults, which walks the schemes by
 * index; for each one that qualifies, resultRow gathers that scheme's results and bestResultIndex
 * picks the output. The index alone links schemes to results, so both must keep the same order.
 */
#include "vantu/challenge/model_training.hpp"

#include <stdexcept>
#include <string>

#include "support/fatal.hpp"
#include "support/paths.hpp"
#include "vantu/evaluation/evaluation.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/value_choice.hpp"

namespace vantu {

namespace {

MetricValue comparedValue(const MetricResult& result) {
  if (const auto* run = std::get_if<SimpleRun>(&result)) return run->value;
  throw std::runtime_error(
      "--train compares the outputs by one value each, but bootstrap samples give several: "
      "run it without --bootstrap");
}

// The row holds pointers, not copies, so the outputs must stay alive while it is used; at() throws
// when an output has too few results.
std::vector<const MetricResult*> resultRow(const std::vector<OutputResults>& outputs, std::size_t scheme) {
  std::vector<const MetricResult*> row;
  row.reserve(outputs.size());
  for (const auto& [source, results] : outputs) row.push_back(&metricOutputResult(results.at(scheme)));
  return row;
}

std::string outputName(const SmartSourceSpec& source, const EvaluationScheme& scheme) {
  if (const auto* file = std::get_if<FilePathSpec>(&source)) return std::string(support::lastPathComponent(file->path));
  throw std::runtime_error("--train names the best output by its file name, but the best output for `" +
                           evaluationSchemeName(scheme) + "` is no file: `" + recoverPath(source) + "`");
}

}  // namespace

std::size_t bestResultIndex(MetricOrdering ordering, const std::vector<const MetricResult*>& row) {
  if (row.empty()) support::fatal("bestResultIndex: a row without results");
  // Returning before comparedValue lets a lone bootstrap result through, which would throw there.
  if (row.size() == 1) return 0;
  std::size_t best = 0;
  MetricValue bestValue = comparedValue(*row[0]);
  for (std::size_t i = 1; i < row.size(); ++i) {
    const MetricValue value = comparedValue(*row[i]);
    // Where higher is better, 0.5, 0.7, 0.7 move best from 0 to 1 to 2, as an equal later value
    // wins.
    if (laterValueWins(ordering, bestValue, value)) {
      best = i;
      bestValue = value;
    }
  }
  return best;
}

SimpleMixEnsembleModel modelFromResults(const std::vector<EvaluationScheme>& schemes,
                                        const std::vector<OutputResults>& outputs) {
  SimpleMixEnsembleModel model;
  // Going on would give bestResultIndex an empty row, which is fatal.
  if (outputs.empty()) return model;  // no output, no row
  for (std::size_t k = 0; k < schemes.size(); ++k) {
    const std::vector<PreprocessingOperation>& operations = schemes[k].operations();
    if (priorityFromOperations(operations) != 2) continue;
    const std::optional<CompiledRegex> expression = firstRegexpMatch(operations);
    if (!expression) continue;
    // Ranking comes after both filters, so several-valued results under a skipped scheme raise no
    // error.
    const std::size_t best = bestResultIndex(getMetricOrdering(schemes[k].metric()), resultRow(outputs, k));
    model.simpleMixEnsembleRules.push_back(
        SimpleMixEnsembleModelRule{expression->regex(), outputName(outputs[best].first, schemes[k])});
  }
  return model;
}

SimpleMixEnsembleModel trainModel(ModelType modelType, const VantuSpecification& specification) {
  switch (modelType) {
    case ModelType::SimpleMixEnsemble: {
      const std::vector<OutputResults> outputs = evaluateSpecification(specification);
      return modelFromResults(specification.metrics.all(), outputs);
    }
  }
  support::fatal("unknown model type");
}

}  // namespace vantu
