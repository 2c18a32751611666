#pragma once

// The final calculation of a metric: the fold of the per-item values of one evaluation
// (a whole test set, or one bootstrap resample) into the metric's value.
//
// A final step is a sink: `consume` receives the per-item values in line order, `finish`
// ends the stream and yields exactly one MetricOutput (a SimpleRun, no graph). Between
// items a step holds only its accumulators (sums, counts, per-class tallies), never the
// items. `continueVantuCalculations` selects the step by the metric kind's position and
// the metric, which supplies the parameters (beta).
//
// Per-item values are read through `component<I>(value)`, which takes element I of any
// tuple-like value (std::tuple, std::pair, std::array) and the fields of the few records
// that the per-item steps produce, so the steps stay independent of how a value is held.

#include <array>
#include <concepts>
#include <string_view>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <gmpxx.h>

#include "data/statistics/edit_distance.hpp"
#include "vantu/results.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/metric_kinds.hpp"
#include "vantu/metrics/numeric_helpers.hpp"
#include "vantu/metrics/precision_recall.hpp"

namespace vantu {

// --- The sink contract ----------------------------------------------------------------

template <typename Value>
class FinalStep {
 public:
  virtual ~FinalStep() = default;
  virtual void consume(const Value& value) = 0;
  virtual MetricOutput finish() = 0;
};
template <typename Value>
using FinalStepPtr = std::unique_ptr<FinalStep<Value>>;

// A final step held by pointer, as a movable sink object for the runners.
template <typename Value>
struct FinalStepSink {
  FinalStepPtr<Value> step;
  void consume(const Value& value) { step->consume(value); }
  MetricOutput finish() { return step->finish(); }
};

// The fatal error of a final step asked for a kind that has none, or for a metric that
// does not match the kind: "src/Vantu/Core:(903,1)-(1002,74): Non-exhaustive patterns in
// function continueVantuCalculations" (std::logic_error).
[[noreturn]] void nonExhaustiveFinalStep();

// The positions (0..32) of the kinds that have a final step here: all but Pearson,
// Spearman, LogLossHashed, CharMatch, LikelihoodHashed and the two probabilistic
// F-measures.
bool kindHasFinalStep(std::size_t kindPosition);

// Throws nonExhaustiveFinalStep unless the kind has a final step and `metric` is the
// Metric case at the kind's position.
void checkFinalStepSelection(std::size_t kindPosition, const Metric& metric);

// --- Reading per-item values --------------------------------------------------------

template <typename T>
concept TupleLike = requires { std::tuple_size<T>::value; };

template <std::size_t I, typename T>
  requires TupleLike<T> && (I < std::tuple_size_v<T>)
decltype(auto) component(const T& value) {
  return std::get<I>(value);
}
template <std::size_t I>
  requires(I < 2)
std::int64_t component(const EditDistanceWithLength& value) {
  return I == 0 ? value.distance : value.expectedLength;
}
// A TokenAccuracy line whose token counts differ raises "wrong number of tokens" here,
// when its counts are first used.
template <std::size_t I>
  requires(I < 2)
std::int64_t component(const TokenAccuracyCounts& value) {
  return std::get<I>(value.counts());
}
template <std::size_t I>
  requires(I < 3)
const ClassLabel& component(const ClassesInvolved& value) {
  if constexpr (I == 0) return value.hit;
  if constexpr (I == 1) return value.expected;
  if constexpr (I == 2) return value.output;
}

// An exact whole-number area: a machine integer or an unbounded one.
template <typename T>
concept AreaCount = std::integral<std::remove_cvref_t<T>> || std::same_as<std::remove_cvref_t<T>, mpz_class>;

// Plain 64-bit sums: additions that wrap around instead of overflowing.
inline std::int64_t addCounts(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// --- Formulas -------------------------------------------------------------------------

// The mean family: value of the mean of the per-item values for the metric at
// `kindPosition` (RMSE: pow(mean, 0.5); Likelihood, MultiLabelLikelihood: exp(-mean);
// SMAPE: 100 * mean; the others: the mean).
double meanFamilyValue(std::size_t kindPosition, double mean);

// sum / count, NaN for no items.
double meanOf(double sum, std::uint64_t count);

// The BLEU score of the nine summed statistics (m1..m4, r, c, t2, t3, t4): the geometric
// mean pow(((p1*p2)*p3)*p4, 0.25) of the precisions (1.0 for an order without n-grams),
// times the brevity penalty exp(1 - r/c) when 0 < c < r, times 0.0 when c = 0 < r.
double bleuFinalScore(const std::array<std::int64_t, 9>& sums);

// The ratio of two summed counts, 1.0 when the second is 0.
double ratioOfSums(std::int64_t numerator, std::int64_t denominator);

// Per-class tallies of Macro-F. A std::map, so that the sum over classes follows the
// order of the labels and repeats bit for bit.
struct MacroFClassCounts {
  std::map<std::string, std::int64_t> hitCounts;
  std::map<std::string, std::int64_t> expectedCounts;
  std::map<std::string, std::int64_t> outputCounts;
};

// Adds one item's (hit, expected, output) labels.
void addClassesInvolved(MacroFClassCounts& counts, const std::optional<std::string>& hit,
                        const std::optional<std::string>& expected,
                        const std::optional<std::string>& output);

// The F-beta score of one class: p = 1.0 when the class was never output, else hits /
// outputs; r = hits / expected; 0 when (beta^2)p + r = 0, else ((beta^2 + 1)p)(r / d).
double classFMeasure(double beta, const MacroFClassCounts& counts, const std::string& label);

// The mean of classFMeasure over the expected labels (NaN without any).
double macroFFromClassCounts(double beta, const MacroFClassCounts& counts);

// --- Final steps ----------------------------------------------------------------------

template <typename Value>
class MeanFinalStep final : public FinalStep<Value> {
 public:
  explicit MeanFinalStep(std::size_t kindPosition) : kindPosition_(kindPosition) {}
  void consume(const Value& value) override {
    sum_ = sum_ + static_cast<double>(value);
    ++count_;
  }
  MetricOutput finish() override {
    return MetricOutput{SimpleRun{meanFamilyValue(kindPosition_, meanOf(sum_, count_))}, std::nullopt};
  }

 private:
  std::size_t kindPosition_;
  double sum_ = 0.0;
  std::uint64_t count_ = 0;
};

// Componentwise sums of N components: 64-bit integers wrap, doubles add in stream
// order; the sums are handed to `formula` at the end.
template <typename Value, typename Sums, typename Formula>
class SumsFinalStep final : public FinalStep<Value> {
 public:
  explicit SumsFinalStep(Formula formula) : formula_(std::move(formula)) {}
  void consume(const Value& value) override {
    addAll(value, std::make_index_sequence<std::tuple_size_v<Sums>>{});
  }
  MetricOutput finish() override { return MetricOutput{SimpleRun{formula_(sums_)}, std::nullopt}; }

 private:
  template <std::size_t... I>
  void addAll(const Value& value, std::index_sequence<I...>) {
    (addOne<I>(value), ...);
  }
  template <std::size_t I>
  void addOne(const Value& value) {
    auto& sum = std::get<I>(sums_);
    using Sum = std::remove_reference_t<decltype(sum)>;
    if constexpr (std::is_same_v<Sum, double>) {
      sum = sum + static_cast<double>(component<I>(value));
    } else {
      sum = addCounts(sum, static_cast<std::int64_t>(component<I>(value)));
    }
  }

  Formula formula_;
  Sums sums_{};
};

template <typename Value, typename Sums, typename Formula>
FinalStepPtr<Value> makeSumsFinalStep(Formula formula) {
  return std::make_unique<SumsFinalStep<Value, Sums, Formula>>(std::move(formula));
}

// Soft2D-F: the F-score of every item's own area triple, then the mean of the scores.
template <typename Value>
class PerItemFMeanFinalStep final : public FinalStep<Value> {
 public:
  explicit PerItemFMeanFinalStep(double beta) : beta_(beta) {}
  void consume(const Value& value) override {
    sum_ = sum_ + fBetaFromCounts(beta_, component<0>(value), component<1>(value), component<2>(value));
    ++count_;
  }
  MetricOutput finish() override { return MetricOutput{SimpleRun{meanOf(sum_, count_)}, std::nullopt}; }

 private:
  double beta_;
  double sum_ = 0.0;
  std::uint64_t count_ = 0;
};

template <typename Value>
class MacroFFinalStep final : public FinalStep<Value> {
 public:
  explicit MacroFFinalStep(double beta) : beta_(beta) {}
  void consume(const Value& value) override {
    addClassesInvolved(counts_, component<0>(value), component<1>(value), component<2>(value));
  }
  MetricOutput finish() override {
    return MetricOutput{SimpleRun{macroFFromClassCounts(beta_, counts_)}, std::nullopt};
  }

 private:
  double beta_;
  MacroFClassCounts counts_;
};

template <typename Value>
class NmiFinalStep final : public FinalStep<Value> {
 public:
  void consume(const Value& value) override {
    ++pairCounts_[{std::string(component<0>(value)), std::string(component<1>(value))}];
  }
  MetricOutput finish() override {
    return MetricOutput{SimpleRun{normalizedMutualInformation(pairCounts_)}, std::nullopt};
  }

 private:
  JointLabelCounts pairCounts_;
};

namespace detail {

// Kind positions, the order of Metric without Mean.
enum KindPosition : std::size_t {
  kRMSE = 0, kMSE, kPearson, kSpearman, kBLEU, kGLEU, kWER, kCER, kAccuracy, kClippEU,
  kFMeasure, kMacroFMeasure, kNMI, kLogLossHashed, kCharMatch, kMAP, kLogLoss, kLikelihood,
  kBIOF1, kBIOF1Labels, kTokenAccuracy, kSegmentAccuracy, kLikelihoodHashed, kMAE, kSMAPE,
  kMultiLabelFMeasure, kMultiLabelLogLoss, kMultiLabelLikelihood, kSoftFMeasure,
  kProbabilisticMultiLabelFMeasure, kProbabilisticSoftFMeasure, kSoft2DFMeasure, kFLCFMeasure,
};

// The beta of the F-measure metrics.
double metricBeta(const Metric& metric);

using BleuSums = std::array<std::int64_t, 9>;

template <typename Value>
FinalStepPtr<Value> fScoreOfTriples(double beta) {
  if constexpr (requires(const Value& v) {
                  { component<2>(v) } -> std::convertible_to<std::int64_t>;
                }) {
    if constexpr (std::is_floating_point_v<std::remove_cvref_t<decltype(component<0>(std::declval<Value>()))>>) {
      return makeSumsFinalStep<Value, WeightedTriple>([beta](const WeightedTriple& s) {
        return fBetaFromCounts(beta, std::get<0>(s), std::get<1>(s), std::get<2>(s));
      });
    } else {
      return makeSumsFinalStep<Value, CountTriple>([beta](const CountTriple& s) {
        return fBetaFromCounts(beta, std::get<0>(s), std::get<1>(s), std::get<2>(s));
      });
    }
  } else {
    nonExhaustiveFinalStep();
  }
}

}  // namespace detail

// The final step of the kind at `kindPosition` for `metric`, consuming values of type
// Value (the kind's per-item value). Selection happens here, before any item: a kind
// without a final step, or a metric of another case, raises nonExhaustiveFinalStep.
template <typename Value>
FinalStepPtr<Value> continueVantuCalculations(std::size_t kindPosition, const Metric& metric) {
  using namespace detail;
  checkFinalStepSelection(kindPosition, metric);
  switch (kindPosition) {
    case kRMSE: case kMSE: case kAccuracy: case kMAP: case kLogLoss: case kLikelihood:
    case kSegmentAccuracy: case kMAE: case kSMAPE: case kMultiLabelLogLoss:
    case kMultiLabelLikelihood:
      if constexpr (std::is_convertible_v<Value, double>) {
        return std::make_unique<MeanFinalStep<Value>>(kindPosition);
      }
      break;
    case kBLEU:
      if constexpr (requires(const Value& v) {
                      { component<8>(v) } -> std::convertible_to<std::int64_t>;
                    }) {
        return makeSumsFinalStep<Value, BleuSums>([](const BleuSums& s) { return bleuFinalScore(s); });
      }
      break;
    case kGLEU: case kWER: case kCER: case kTokenAccuracy:
      if constexpr (requires(const Value& v) {
                      { component<1>(v) } -> std::convertible_to<std::int64_t>;
                    }) {
        return makeSumsFinalStep<Value, CountPair>(
            [](const CountPair& s) { return ratioOfSums(std::get<0>(s), std::get<1>(s)); });
      }
      break;
    case kClippEU:
      return fScoreOfTriples<Value>(2.0);
    case kBIOF1: case kBIOF1Labels:
      return fScoreOfTriples<Value>(1.0);
    case kFMeasure: case kMultiLabelFMeasure: case kSoftFMeasure:
      return fScoreOfTriples<Value>(metricBeta(metric));
    case kFLCFMeasure:
      if constexpr (requires(const Value& v) {
                      { component<3>(v) } -> std::convertible_to<std::int64_t>;
                    }) {
        const double beta = metricBeta(metric);
        return makeSumsFinalStep<Value, CoverageQuadruple>([beta](const CoverageQuadruple& s) {
          return fBetaFromCountsGeneric(beta, std::get<0>(s), std::get<1>(s), std::get<2>(s),
                                        std::get<3>(s));
        });
      }
      break;
    case kSoft2DFMeasure:
      if constexpr (requires(const Value& v) {
                      { component<2>(v) } -> AreaCount;
                    } && !requires(const Value& v) { component<3>(v); }) {
        return std::make_unique<PerItemFMeanFinalStep<Value>>(metricBeta(metric));
      }
      break;
    case kMacroFMeasure:
      if constexpr (requires(const Value& v) {
                      { component<2>(v) } -> std::convertible_to<const std::optional<std::string>&>;
                    }) {
        return std::make_unique<MacroFFinalStep<Value>>(metricBeta(metric));
      }
      break;
    case kNMI:
      if constexpr (requires(const Value& v) {
                      { component<1>(v) } -> std::convertible_to<std::string_view>;
                    }) {
        return std::make_unique<NmiFinalStep<Value>>();
      }
      break;
    default:
      break;
  }
  // The kind's per-item values do not have the shape its fold reads: a program fault.
  nonExhaustiveFinalStep();
}

// The same, selected by the kind's runtime tag.
template <typename Value>
FinalStepPtr<Value> continueVantuCalculations(const SAMetric& kind, const Metric& metric) {
  return continueVantuCalculations<Value>(kind.index(), metric);
}

}  // namespace vantu
