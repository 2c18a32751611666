#include "vantu/evaluation/metric_dispatch.hpp"

#include <functional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "vantu/evaluation/evaluation.hpp"
#include "vantu/evaluation/runners.hpp"
#include "vantu/inputs/item_target_readers.hpp"
#include "vantu/metrics/char_match.hpp"
#include "vantu/metrics/final_calculation.hpp"
#include "vantu/metrics/graph_series.hpp"
#include "vantu/metrics/metric_kinds.hpp"
#include "vantu/metrics/precision_recall.hpp"
#include "vantu/metrics/spearman.hpp"

namespace vantu {

ParserSpecWithoutInput<std::vector<std::string>, std::vector<std::string>> wordListParsers() {
  return {itemTargetAsWords, itemTargetAsLikelyWords};
}

double lineMultiLabelFMeasure(double beta, const MatchingSpecification& specification,
                              const std::vector<std::string>& expected,
                              const std::vector<std::string>& output) {
  // The matching is needed only when both sides have labels; otherwise w is 0.
  const double matched =
      expected.empty() || output.empty() ? 0.0 : std::get<0>(multiLabelItemCounts(specification, expected, output));
  return fBetaFromCounts(beta, matched, static_cast<std::int64_t>(expected.size()),
                         static_cast<std::int64_t>(output.size()));
}

double lineErrorRate(std::int64_t distance, std::int64_t expectedLength) {
  if (expectedLength == 0) return 1.0;
  return static_cast<double>(distance) / static_cast<double>(expectedLength);
}

namespace {

// The character pair: the code points of the item's text (selected texts joined with
// single blanks) on both sides.
ParserSpecWithoutInput<std::u32string, std::u32string> characterParsers() {
  return {itemTargetAsString, itemTargetAsString};
}

[[noreturn]] void refuseMeanMetric() {
  throw std::runtime_error("Mean/ meta-metric defined only for MultiLabel-F1, WER and CER for the time being");
}

// CharMatch: F0.5 of the summed character-match counts of (input, expected, output)
// over every line; the line counts of all three files are checked.
MetricOutput evaluateCharMatch(const LineSourcesSpecification& sources) {
  const WithInput context = makeWithInput(sources);
  const ItemParser<std::string> text = itemTargetAsText;
  auto records = zipRecordsWithInput<std::string, std::string, std::string>(
      context.filter, context.inputSource, context.expectedSource, context.outSource, text, text, text);
  const auto countsOfLine = [](RecordNumber, const auto& record) {
    return charMatchItemCounts(record.input, record.expected, record.output);
  };
  CharMatchCounts sums;
  RecordNumber number = sources.outSource.firstLineNo;
  while (auto record = records->next()) {
    const std::optional<CharMatchCounts> counts =
        checkStepWithInput(countsOfLine, number++, std::move(record->inputItem),
                           std::move(record->expectedItem), std::move(record->outItem));
    if (counts) sums = addCharMatchCounts(sums, *counts);
  }
  return MetricOutput{SimpleRun{charMatchFMeasure(sums)}, std::nullopt};
}

template <typename Tag>
MetricOutput runKindWithFinalStep(const Tag& tag, const Metric& metric,
                                  std::optional<std::int64_t> bootstrapSamples,
                                  const LineSourcesSpecification& sources) {
  using Traits = KindTraits<Tag>;
  using Value = typename Traits::Value;
  const SAMetric kind{tag};
  FinalStepSink<Value> finalStep{bootstrapSamples ? bootstrapFinalStep<Value>(kind, metric, *bootstrapSamples)
                                                  : continueVantuCalculations<Value>(kind, metric)};
  auto kindStep = perItemStep(tag);
  auto step = [kindStep](const auto& record) { return kindStep(record.expected, record.output); };
  auto parsers = [&tag] {
    if constexpr (std::is_same_v<Tag, SAMultiLabelFMeasure>) {
      return wordListParsers();
    } else {
      return kindParserSpec(tag);
    }
  }();
  return runMetricWithFinalStep(withoutInputContextOps, parsers, std::move(step), std::move(finalStep),
                                makeWithoutInputContext(sources));
}

MetricOutput multiLabelFMeasureRoad(const MultiLabelFMeasure& metric, const LineSourcesSpecification& sources) {
  const MatchingSpecification specification = metric.matchingSpecification;
  auto step = [specification](RecordNumber, const auto& record) {
    return multiLabelItemCounts(specification, record.expected, record.output);
  };
  auto fMeasureOfSums = [beta = metric.beta](const WeightedTriple& sums) {
    return fBetaFromCounts(beta, std::get<0>(sums), std::get<1>(sums), std::get<2>(sums));
  };
  return runAggregatedMetric(withoutInputContextOps, wordListParsers(), std::move(step),
                             multiLabelCountsSinkFromZero(), std::move(fMeasureOfSums),
                             noGraph<WeightedTriple>, makeWithoutInputContext(sources))
      .withoutGraph();
}

template <typename E, typename O, typename LineScore>
MetricOutput averageOfLineScores(const ParserSpecWithoutInput<E, O>& parsers, LineScore lineScore,
                                 const LineSourcesSpecification& sources) {
  auto step = [lineScore = std::move(lineScore)](RecordNumber, const auto& record) {
    return lineScore(record.expected, record.output);
  };
  return runAggregatedMetric(withoutInputContextOps, parsers, std::move(step), averageAndCountSink(),
                             [](double mean) { return mean; }, noGraph<double>,
                             makeWithoutInputContext(sources))
      .withoutGraph();
}

MetricOutput meanRoad(const Metric& inner, const LineSourcesSpecification& sources) {
  if (std::holds_alternative<WER>(inner)) {
    return averageOfLineScores(
        wordListParsers(),
        [](const TokenList& e, const TokenList& o) {
          const CountPair counts = werItemCounts(e, o);
          return lineErrorRate(counts.first, counts.second);
        },
        sources);
  }
  if (std::holds_alternative<CER>(inner)) {
    return averageOfLineScores(
        characterParsers(),
        [](const CharacterList& e, const CharacterList& o) {
          const CountPair counts = cerItemCounts(e, o);
          return lineErrorRate(counts.first, counts.second);
        },
        sources);
  }
  if (const auto* multiLabel = std::get_if<MultiLabelFMeasure>(&inner)) {
    return averageOfLineScores(
        wordListParsers(),
        [beta = multiLabel->beta, specification = multiLabel->matchingSpecification](
            const TokenList& e, const TokenList& o) { return lineMultiLabelFMeasure(beta, specification, e, o); },
        sources);
  }
  refuseMeanMetric();
}

std::optional<GraphSeries> probabilisticCalibrationGraph(const ProbabilisticMatchCounts& counts) {
  return calibrationGraphPoints(counts.matchScores, counts.probabilities);
}

template <typename Tag>
MetricOutput probabilisticFMeasureRoad(const Tag& tag, double beta, const LineSourcesSpecification& sources) {
  auto fScore = [beta](const ProbabilisticMatchCounts& counts) { return probabilisticFMeasure(beta, counts); };
  return runProbabilisticFMeasure(tag, probabilisticFMeasureAccumulator(), std::move(fScore),
                                  probabilisticCalibrationGraph, sources)
      .withGraph();
}

double pearsonOfPairs(const std::vector<std::pair<double, double>>& pairs) { return pearsonCorrelation(pairs); }
double spearmanOfPairs(const std::vector<std::pair<double, double>>& pairs) { return spearmanCorrelation(pairs); }

}  // namespace

MetricOutput runGenericRoad(const Metric& metric, std::optional<std::int64_t> bootstrapSamples,
                            const LineSourcesSpecification& sources) {
  return std::visit([&](const auto& tag) { return runKindWithFinalStep(tag, metric, bootstrapSamples, sources); },
                    toSingletonMetric(toHelper(metric)));
}

MetricOutput dispatchMetric(const Metric& metric, const LineSourcesSpecification& sources) {
  return std::visit(
      [&](const auto& m) -> MetricOutput {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Pearson>) {
          return runCorrelation(pearsonOfPairs, sources);
        } else if constexpr (std::is_same_v<M, Spearman>) {
          return runCorrelation(spearmanOfPairs, sources);
        } else if constexpr (std::is_same_v<M, LogLossHashed>) {
          return runHashedLogLoss(m.bits, [](double v) { return v; }, sources);
        } else if constexpr (std::is_same_v<M, LikelihoodHashed>) {
          return runHashedLogLoss(m.bits, logLossToLikelihood, sources);
        } else if constexpr (std::is_same_v<M, CharMatch>) {
          return evaluateCharMatch(sources);
        } else if constexpr (std::is_same_v<M, MultiLabelFMeasure>) {
          return multiLabelFMeasureRoad(m, sources);
        } else if constexpr (std::is_same_v<M, ProbabilisticMultiLabelFMeasure>) {
          return probabilisticFMeasureRoad(SAProbabilisticMultiLabelFMeasure{}, m.beta, sources);
        } else if constexpr (std::is_same_v<M, ProbabilisticSoftFMeasure>) {
          return probabilisticFMeasureRoad(SAProbabilisticSoftFMeasure{}, m.beta, sources);
        } else if constexpr (std::is_same_v<M, Mean>) {
          return meanRoad(*m.innerMetric, sources);
        } else {
          return runGenericRoad(metric, std::nullopt, sources);
        }
      },
      static_cast<const Metric::variant&>(metric));
}

}  // namespace vantu
