#include "vantu/metrics/metric_validation_facts.hpp"

#include <type_traits>
#include <vector>

#include "support/fatal.hpp"
#include "vantu/metrics/clippings.hpp"
#include "vantu/metrics/number_readers.hpp"

namespace vantu {

namespace {

template <typename M, typename... Ms>
constexpr bool kIsOneOf = (std::is_same_v<M, Ms> || ...);

template <typename>
constexpr bool kAlwaysFalse = false;

template <typename M>
constexpr bool expectedFixedColumnsOf() {
  if constexpr (kIsOneOf<M, BLEU, GLEU, MAP>) {
    return false;
  } else if constexpr (kIsOneOf<M, RMSE, MSE, Pearson, Spearman, WER, CER, Accuracy, ClippEU, FMeasure,
                                MacroFMeasure, NMI, LogLossHashed, CharMatch, LogLoss, Likelihood, BIOF1,
                                BIOF1Labels, TokenAccuracy, SegmentAccuracy, LikelihoodHashed, MAE, SMAPE,
                                MultiLabelFMeasure, MultiLabelLogLoss, MultiLabelLikelihood, SoftFMeasure,
                                ProbabilisticMultiLabelFMeasure, ProbabilisticSoftFMeasure, Soft2DFMeasure,
                                FLCFMeasure>) {
    return true;
  } else {
    static_assert(kAlwaysFalse<M>, "every metric says whether its expected file has fixed columns");
  }
}

template <typename M>
constexpr bool inputFixedColumnsOf() {
  if constexpr (kIsOneOf<M, SoftFMeasure, ProbabilisticSoftFMeasure, Soft2DFMeasure>) {
    return false;
  } else if constexpr (kIsOneOf<M, RMSE, MSE, Pearson, Spearman, BLEU, GLEU, WER, CER, Accuracy, ClippEU,
                                FMeasure, MacroFMeasure, NMI, LogLossHashed, CharMatch, MAP, LogLoss,
                                Likelihood, BIOF1, BIOF1Labels, TokenAccuracy, SegmentAccuracy,
                                LikelihoodHashed, MAE, SMAPE, MultiLabelFMeasure, MultiLabelLogLoss,
                                MultiLabelLikelihood, ProbabilisticMultiLabelFMeasure, FLCFMeasure>) {
    return true;
  } else {
    static_assert(kAlwaysFalse<M>, "every metric says whether its input file has fixed columns");
  }
}

template <typename M>
constexpr BestOutputLineRule bestOutputLineRuleOf() {
  if constexpr (kIsOneOf<M, BLEU, GLEU>) {
    return BestOutputLineRule::FirstField;
  } else if constexpr (std::is_same_v<M, ClippEU>) {
    return BestOutputLineRule::InnerRectangles;
  } else if constexpr (kIsOneOf<M, LogLossHashed, LikelihoodHashed>) {
    return BestOutputLineRule::WithWholeProbability;
  } else if constexpr (kIsOneOf<M, RMSE, MSE, Pearson, Spearman, WER, CER, Accuracy, FMeasure, MacroFMeasure,
                                NMI, CharMatch, MAP, LogLoss, Likelihood, BIOF1, BIOF1Labels, TokenAccuracy,
                                SegmentAccuracy, MAE, SMAPE, MultiLabelFMeasure, MultiLabelLogLoss,
                                MultiLabelLikelihood, SoftFMeasure, ProbabilisticMultiLabelFMeasure,
                                ProbabilisticSoftFMeasure, Soft2DFMeasure, FLCFMeasure>) {
    return BestOutputLineRule::SameLine;
  } else {
    static_assert(kAlwaysFalse<M>, "every metric has a best output line");
  }
}

// The answer of `factOf<M>()` for the metric below any Mean wrappers.
template <typename Fact>
auto innermostFact(const Metric& metric, Fact factOf) {
  return std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Mean>) {
          return innermostFact(*m.innerMetric, factOf);
        } else {
          return factOf.template operator()<M>();
        }
      },
      metric);
}

void appendInnerRectangles(std::string_view line, std::string& out) {
  const ReadResult<std::vector<ClippingSpec>> read = whitespaceSeparated(&clippingSpecsParser)(line);
  const auto* specs = std::get_if<std::vector<ClippingSpec>>(&read);
  if (specs == nullptr) {
    throw UnreadableExpectedLine("Cannot read the clipping specifications of the expected line `" +
                                 std::string(line) + "`");
  }
  bool first = true;
  for (const ClippingSpec& spec : *specs) {
    if (!first) out += ' ';
    first = false;
    const Rectangle& inner = spec.innerRectangle;
    out += std::to_string(spec.pageNumber) + '/' + std::to_string(inner.firstCorner.x) + ',' +
           std::to_string(inner.firstCorner.y) + ',' + std::to_string(inner.secondCorner.x) + ',' +
           std::to_string(inner.secondCorner.y);
  }
}

}  // namespace

bool expectedHasFixedColumns(const Metric& metric) {
  return innermostFact(metric, []<typename M>() { return expectedFixedColumnsOf<M>(); });
}

bool inputHasFixedColumns(const Metric& metric) {
  return innermostFact(metric, []<typename M>() { return inputFixedColumnsOf<M>(); });
}

BestOutputLineRule bestOutputLineRule(const Metric& metric) {
  return innermostFact(metric, []<typename M>() { return bestOutputLineRuleOf<M>(); });
}

void appendBestOutputLine(BestOutputLineRule rule, std::string_view expectedLine, std::string& out) {
  switch (rule) {
    case BestOutputLineRule::SameLine:
      out += expectedLine;
      return;
    case BestOutputLineRule::FirstField:
      out += expectedLine.substr(0, expectedLine.find('\t'));
      return;
    case BestOutputLineRule::InnerRectangles:
      appendInnerRectangles(expectedLine, out);
      return;
    case BestOutputLineRule::WithWholeProbability:
      out += expectedLine;
      out += ":1.0";
      return;
  }
  support::fatal("unknown best output line rule");
}

std::string bestOutputLineForExpected(const Metric& metric, std::string_view expectedLine) {
  std::string line;
  appendBestOutputLine(bestOutputLineRule(metric), expectedLine, line);
  return line;
}

double bestPossibleValue(const Metric& metric) {
  switch (getMetricOrdering(metric)) {
    case MetricOrdering::TheLowerTheBetter:
      return 0.0;
    case MetricOrdering::TheHigherTheBetter:
      return 1.0;
  }
  support::fatal("unknown metric ordering");
}

}  // namespace vantu
