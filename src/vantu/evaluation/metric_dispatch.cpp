/*
 * Picks the evaluation for a metric from the alternative its variant holds, and hands back that
 * evaluation's MetricOutput. dispatchMetric visits the variant: a Mean goes to its own roadOf
 * overload, a kind with a final step goes through runGenericRoad and its table of function
 * pointers, and the rest are matched to a roadOf overload at compile time. A kind without a final
 * step therefore needs a roadOf overload here, or the visit does not compile.
 */
#include "vantu/evaluation/metric_dispatch.hpp"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/accumulators.hpp"
#include "vantu/evaluation/generic_road.hpp"
#include "vantu/evaluation/probabilistic_roads.hpp"
#include "vantu/evaluation/runners.hpp"
#include "vantu/inputs/item_target_readers.hpp"
#include "vantu/metrics/char_match.hpp"
#include "vantu/metrics/metric_kinds.hpp"
#include "vantu/metrics/precision_recall.hpp"
#include "vantu/metrics/spearman.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// The character pair: the code points of the item's text (selected texts joined with
// single blanks) on both sides.
ItemReadings<std::u32string, std::u32string> characterReadings() {
  return {{textAsString, itemTargetAsString}, {textAsString, itemTargetAsString}};
}

// --- The runners of their own ----------------------------------------------------------

MetricOutput roadOf(const Pearson&, const LineSourcesSpecification& sources) {
  return runCorrelation(pearsonCorrelation, sources);
}

MetricOutput roadOf(const Spearman&, const LineSourcesSpecification& sources) {
  return runCorrelation(spearmanCorrelation, sources);
}

// The identity function leaves the log loss as it is; LikelihoodHashed passes logLossToLikelihood
// in the same place, so both metrics share one runner.
MetricOutput roadOf(const LogLossHashed& metric, const LineSourcesSpecification& sources) {
  return runHashedLogLoss(metric.bits, [](double v) { return v; }, sources);
}

MetricOutput roadOf(const LikelihoodHashed& metric, const LineSourcesSpecification& sources) {
  return runHashedLogLoss(metric.bits, logLossToLikelihood, sources);
}

// CharMatch: F0.5 of the summed character-match counts of (input, expected, output)
// over every line; the line counts of all three files are checked.
MetricOutput roadOf(const CharMatch&, const LineSourcesSpecification& sources) {
  const WithInput context = makeWithInput(sources);
  const ItemParser<std::string> text = itemTargetAsText;
  auto records = zipRecordsWithInput<std::string, std::string, std::string>(
      context.filter, context.inputSource, context.expectedSource, context.outSource, text, text, text);
  const auto countsOfLine = [](RecordNumber, const auto& record) {
    return charMatchItemCounts(record.input, record.expected, record.output);
  };
  CharMatchCounts sums;
  // Goes up by one for each record, starting from the output source's first line number, while
  // `line` takes the number the record itself carries.
  RecordNumber number = sources.outSource.firstLineNo;
  // Declared outside the try block so that the handler can still read it; until a record arrives
  // it holds the first line number.
  RecordNumber line = number;
  try {
    while (auto record = records->next()) {
      line = record->line;
      const std::optional<CharMatchCounts> counts =
          checkStepWithInput(countsOfLine, number, line, std::move(record->inputItem),
                             std::move(record->expectedItem), std::move(record->outItem));
      ++number;
      // A step that yields no counts leaves the sums untouched, though its record has already
      // advanced `number`.
      if (counts) sums = addCharMatchCounts(sums, *counts);
    }
  } catch (const support::RegexLimitExceeded& limit) {
    // Only the regex limit is caught, to add the line it belongs to; other exceptions pass through
    // unchanged.
    throw RegexLimitOnLine(limit, line);
  }
  return MetricOutput{SimpleRun{charMatchFMeasure(sums)}, std::nullopt};
}

MetricOutput roadOf(const ProbabilisticMultiLabelFMeasure& metric, const LineSourcesSpecification& sources) {
  return runProbabilisticMultiLabelFMeasure(metric.beta, sources);
}

MetricOutput roadOf(const ProbabilisticSoftFMeasure& metric, const LineSourcesSpecification& sources) {
  return runProbabilisticSoftFMeasure(metric.beta, sources);
}

// --- Mean/ -------------------------------------------------------------------------------

[[noreturn]] void refuseMeanMetric() {
  throw std::runtime_error(std::string(kMeanMetricNotDefined));
}

// The mean of the per-line scores.
template <typename E, typename O, typename LineScore>
MetricOutput averageOfLineScores(const ItemReadings<E, O>& readings, const LineScore& lineScore,
                                 const LineSourcesSpecification& sources) {
  // Each line weighs the same whatever its length: line scores of 0.5 and 0.0 give 0.25. The
  // accumulator needs its support:: prefix, since plain Mean is the metric here.
  const double mean = foldItemValues(readings, lineScore, support::Mean(), sources);
  return MetricOutput{SimpleRun{mean}, std::nullopt};
}

MetricOutput roadOf(const Mean& mean, const LineSourcesSpecification& sources) {
  // Read before any check, so a Mean must hold an inner metric.
  const Metric& inner = *mean.innerMetric;
  // Refuses before any reading is set up. A newly supported inner metric needs both
  // meanIsDefinedFor to accept it and a branch below.
  if (!meanIsDefinedFor(inner)) refuseMeanMetric();
  if (std::holds_alternative<WER>(inner)) {
    return averageOfLineScores(
        wordListReadings(),
        [](const TokenList& e, const TokenList& o) {
          const CountPair counts = werItemCounts(e, o);
          return lineErrorRate(counts.first, counts.second);
        },
        sources);
  }
  if (std::holds_alternative<CER>(inner)) {
    return averageOfLineScores(
        characterReadings(),
        [](const CharacterList& e, const CharacterList& o) {
          const CountPair counts = cerItemCounts(e, o);
          return lineErrorRate(counts.first, counts.second);
        },
        sources);
  }
  if (const auto* multiLabel = std::get_if<MultiLabelFMeasure>(&inner)) {
    // The lambda keeps its own copies of beta and the matching specification.
    return averageOfLineScores(
        wordListReadings(),
        [beta = multiLabel->beta, specification = multiLabel->matchingSpecification](
            const TokenList& e, const TokenList& o) { return lineMultiLabelFMeasure(beta, specification, e, o); },
        sources);
  }
  // Reached only when meanIsDefinedFor accepts a metric that no branch above handles; being
  // [[noreturn]], the call lets the function end without a return value.
  refuseMeanMetric();
}

// Built at compile time: entry i points to runGenericRoadPart<i>, so a part number found at run
// time selects a template instantiation.
constexpr auto kGenericRoadPartsByIndex = []<std::size_t... Part>(std::index_sequence<Part...>) {
  return std::array<GenericRoad, kGenericRoadParts>{&runGenericRoadPart<Part>...};
}(std::make_index_sequence<kGenericRoadParts>{});

}  // namespace

MetricOutput runGenericRoad(const Metric& metric, std::optional<std::int64_t> bootstrapSamples,
                            const LineSourcesSpecification& sources) {
  const SAMetric tag = toSingletonMetric(toHelper(metric));
  // The array access is unchecked, so genericRoadPartOf must return a number below
  // kGenericRoadParts for every tag that gets here.
  return kGenericRoadPartsByIndex[genericRoadPartOf(tag.index())](metric, tag, bootstrapSamples, sources);
}

// A metric whose kind has a final step takes the generic road; the others have their own.
MetricOutput dispatchMetric(const Metric& metric, const LineSourcesSpecification& sources) {
  return std::visit(
      [&](const auto& m) -> MetricOutput {
        using M = std::decay_t<decltype(m)>;
        // Tested first, so a Mean takes its own road whatever its kind traits say.
        if constexpr (std::is_same_v<M, Mean>) {
          return roadOf(m, sources);
        } else if constexpr (HasFinalStep<KindTraits<TagOfMetric<M>>>) {
          // Passes the whole variant rather than `m`, because the road works out the tag again
          // from a Metric; the empty option means no bootstrap samples.
          return runGenericRoad(metric, std::nullopt, sources);
        } else {
          return roadOf(m, sources);
        }
      },
      static_cast<const Metric::variant&>(metric));
}

}  // namespace vantu
