/*
 * Evaluates the specification, plots graphs if asked to, and prints the scores. resultsOnly
 * reduces each metric output to its result, keeping sources and metrics in their order. The exit
 * code comes from showTheResult and is not a fixed 0.
 */
#include "vantu/cli/commands.hpp"

#include <iostream>
#include <utility>
#include <vector>

#include "vantu/evaluation/evaluation.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/report/calibration_plot.hpp"
#include "vantu/report/result_printing.hpp"

namespace vantu {

namespace {

// The results without their graphs, as the printing takes them.
EvaluatedResults resultsOnly(const std::vector<OutputResults>& outputs) {
  EvaluatedResults results;
  results.reserve(outputs.size());
  for (const auto& [source, metricOutputs] : outputs) {
    std::vector<MetricResult> values;
    values.reserve(metricOutputs.size());
    for (const MetricOutput& output : metricOutputs) values.push_back(metricOutputResult(output));
    results.emplace_back(source, std::move(values));
  }
  return results;
}

}  // namespace

int runPlainEvaluation(const VantuOptions& options) {
  const VantuSpecification& specification = options.specification;
  const std::vector<OutputResults> outputs = evaluateSpecification(specification);
  // One list serves both the plots and the names, so an index means the same scheme in each.
  const std::vector<EvaluationScheme> schemes = specification.metrics.all();
  // The graph files are written before anything is printed.
  if (options.plotGraph) plotCalibrationGraphs(*options.plotGraph, schemes, outputs);
  ResultPrintingSpec printing;
  printing.formatting = specification.formattingOptions;
  // The names are produced from an index by a callback that refers to schemes, which is still
  // alive when the results are printed.
  printing.schemeNames =
      SchemeNames(schemes.size(), [&schemes](std::size_t i) { return evaluationSchemeName(schemes[i]); });
  return showTheResult(std::cout, std::cerr, printing, resultsOnly(outputs));
}

}  // namespace vantu
