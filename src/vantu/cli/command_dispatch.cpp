#include "vantu/cli/command_dispatch.hpp"

#include <iostream>
#include <stdexcept>
#include <type_traits>

#include "vantu/report/calibration_plot.hpp"
#include "vantu/evaluation/evaluation.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/cli/init_command.hpp"
#include "vantu/cli/just_tokenize_command.hpp"
#include "vantu/cli/list_metrics_command.hpp"
#include "vantu/cli/options_parser.hpp"
#include "vantu/report/result_printing.hpp"

namespace vantu {

const char* const initUsageText =
    "Run:\n"
    "    vantu --init --expected-directory CHALLENGE --metric METRIC-NAME --precision "
    "NUMBER-OF-DIGITS\n"
    "to create a directory CHALLENGE representing a Brinoc challenge.\n"
    "\n"
    "(Note that `--out-directory` option is not taken into account with `--init` option.)";

const char* const validateUsageText =
    "Run:\n"
    "    vantu --validate --expected-directory CHALLENGE\n"
    "to validate a directory CHALLENGE representing a Brinoc challenge.";

namespace {

[[noreturn]] void notAvailableYet(const std::string& command) {
  throw std::runtime_error(command + " is not available yet");
}

[[noreturn]] void printUsageAndExit(const char* usage) {
  std::cout << usage << '\n';
  throw ExitRequest{1};
}

void runSpecialCommand(const SpecialCommand& command, const VantuOptions& options) {
  const VantuSpecification& specification = options.specification;
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, special::PrintVersion>) {
          std::cout << versionText << '\n';
        } else if constexpr (std::is_same_v<C, special::Init>) {
          if (!specification.expectedDirectory) printUsageAndExit(initUsageText);
          runInit(specification);
        } else if constexpr (std::is_same_v<C, special::Validate>) {
          if (!specification.expectedDirectory) printUsageAndExit(validateUsageText);
          notAvailableYet("--validate");
        } else if constexpr (std::is_same_v<C, special::LineByLine>) {
          notAvailableYet("--line-by-line");
        } else if constexpr (std::is_same_v<C, special::WorstFeatures>) {
          notAvailableYet("--worst-features");
        } else if constexpr (std::is_same_v<C, special::Diff>) {
          notAvailableYet("--diff");
        } else if constexpr (std::is_same_v<C, special::MostWorseningFeatures>) {
          notAvailableYet("--most-worsening-features");
        } else if constexpr (std::is_same_v<C, special::JustTokenize>) {
          runJustTokenize(specification.tokenizer);
        } else if constexpr (std::is_same_v<C, special::Submit>) {
          notAvailableYet("--submit");
        } else if constexpr (std::is_same_v<C, special::ListMetrics>) {
          runListMetrics();
        } else if constexpr (std::is_same_v<C, special::OracleItemBased>) {
          notAvailableYet("--oracle-item-based");
        } else if constexpr (std::is_same_v<C, special::TrainModel>) {
          notAvailableYet("--train");
        } else if constexpr (std::is_same_v<C, special::Infer>) {
          notAvailableYet("--infer");
        } else {
          static_assert(!sizeof(C), "every special command is dispatched");
        }
      },
      command);
}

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

void runPlainEvaluation(const VantuOptions& options) {
  const VantuSpecification& specification = options.specification;
  const std::vector<OutputResults> outputs = evaluateSpecification(specification);
  const std::vector<EvaluationScheme> schemes = specification.metrics.all();
  // The graph files are written before anything is printed.
  if (options.plotGraph) plotCalibrationGraphs(*options.plotGraph, schemes, outputs);
  ResultPrintingSpec printing;
  printing.formatting = specification.formattingOptions;
  for (const EvaluationScheme& scheme : schemes) {
    printing.schemeNames.push_back(evaluationSchemeName(scheme));
  }
  const int exitCode = showTheResult(std::cout, std::cerr, printing, resultsOnly(outputs));
  if (exitCode != 0) throw ExitRequest{exitCode};
}

}  // namespace

RunOutcome parseOptionsAndRun(const std::vector<std::string>& arguments) {
  OptionsParseResult parsed = parseOptionsWithConfig(true, arguments);
  if (auto* failure = std::get_if<support::ParseFailure>(&parsed)) return std::move(*failure);
  VantuOptions options = std::get<VantuOptions>(std::move(parsed));
  if (options.specialCommand) {
    runSpecialCommand(*options.specialCommand, options);
  } else {
    runPlainEvaluation(options);
  }
  return options;
}

}  // namespace vantu
