#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "vantu/indirect.hpp"
#include "vantu/metrics/matching_specification.hpp"

namespace vantu {

struct Metric;

#define VANTU_PLAIN_METRIC(Name)                                \
  struct Name {                                                 \
    friend bool operator==(const Name&, const Name&) = default; \
  }
#define VANTU_BETA_METRIC(Name)                                 \
  struct Name {                                                 \
    double beta;                                                \
    friend bool operator==(const Name&, const Name&) = default; \
  }
#define VANTU_HASHED_METRIC(Name)                               \
  struct Name {                                                 \
    std::uint32_t bits = 10;                                    \
    friend bool operator==(const Name&, const Name&) = default; \
  }

VANTU_PLAIN_METRIC(RMSE);
VANTU_PLAIN_METRIC(MSE);
VANTU_PLAIN_METRIC(Pearson);
VANTU_PLAIN_METRIC(Spearman);
VANTU_PLAIN_METRIC(BLEU);
VANTU_PLAIN_METRIC(GLEU);
VANTU_PLAIN_METRIC(WER);
VANTU_PLAIN_METRIC(CER);
VANTU_PLAIN_METRIC(Accuracy);
VANTU_PLAIN_METRIC(ClippEU);
VANTU_BETA_METRIC(FMeasure);
VANTU_BETA_METRIC(MacroFMeasure);
VANTU_PLAIN_METRIC(NMI);
VANTU_HASHED_METRIC(LogLossHashed);
VANTU_PLAIN_METRIC(CharMatch);
VANTU_PLAIN_METRIC(MAP);
VANTU_PLAIN_METRIC(LogLoss);
VANTU_PLAIN_METRIC(Likelihood);
VANTU_PLAIN_METRIC(BIOF1);
VANTU_PLAIN_METRIC(BIOF1Labels);
VANTU_PLAIN_METRIC(TokenAccuracy);
VANTU_PLAIN_METRIC(SegmentAccuracy);
VANTU_HASHED_METRIC(LikelihoodHashed);
VANTU_PLAIN_METRIC(MAE);
VANTU_PLAIN_METRIC(SMAPE);
struct MultiLabelFMeasure {
  double beta;
  MatchingSpecification matchingSpecification = ExactMatch{};
  friend bool operator==(const MultiLabelFMeasure&, const MultiLabelFMeasure&) = default;
};
VANTU_PLAIN_METRIC(MultiLabelLogLoss);
VANTU_PLAIN_METRIC(MultiLabelLikelihood);
VANTU_BETA_METRIC(SoftFMeasure);
VANTU_BETA_METRIC(ProbabilisticMultiLabelFMeasure);
VANTU_BETA_METRIC(ProbabilisticSoftFMeasure);
VANTU_BETA_METRIC(Soft2DFMeasure);
VANTU_BETA_METRIC(FLCFMeasure);
// The mean of the inner metric's per-item scores.
struct Mean {
  Indirect<Metric> innerMetric;
  friend bool operator==(const Mean&, const Mean&) = default;
};

#undef VANTU_PLAIN_METRIC
#undef VANTU_BETA_METRIC
#undef VANTU_HASHED_METRIC

// The 34 metrics, in a fixed order that the parameter-less metric kinds repeat. A plain
// immutable value: copy it, compare it with ==, match it with std::visit.
struct Metric : std::variant<RMSE, MSE, Pearson, Spearman, BLEU, GLEU, WER, CER, Accuracy, ClippEU,
                             FMeasure, MacroFMeasure, NMI, LogLossHashed, CharMatch, MAP, LogLoss,
                             Likelihood, BIOF1, BIOF1Labels, TokenAccuracy, SegmentAccuracy,
                             LikelihoodHashed, MAE, SMAPE, MultiLabelFMeasure, MultiLabelLogLoss,
                             MultiLabelLikelihood, SoftFMeasure, ProbabilisticMultiLabelFMeasure,
                             ProbabilisticSoftFMeasure, Soft2DFMeasure, FLCFMeasure, Mean> {
  using variant::variant;
};

// The metric below any number of Mean wrappers.
const Metric& innermostMetric(const Metric& metric);

enum class MetricOrdering { TheLowerTheBetter, TheHigherTheBetter };

MetricOrdering getMetricOrdering(const Metric& metric);

// Whether the line-by-line commands preprocess the expected and output texts of an item
// for this metric (Mean: as its inner metric).
bool isPreprocessable(const Metric& metric);

// The metric's name as written on the command line and in config.txt; reading it back
// with readsMetric gives the same metric.
std::string showMetric(const Metric& metric);

// The metric named at the start of `text` and the unread rest, or nullopt when the text
// does not begin with a metric name. Throws MatchingSpecNotApplicable when a matching
// prefix ("Fuzzy/", "CutLabel/", "Smart/", "Harden/") stands before a metric other than
// MultiLabel-F.
std::optional<std::pair<Metric, std::string>> readsMetric(std::string_view text);

// A matching prefix put in front of a metric that does not match labels.
class MatchingSpecNotApplicable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws MatchingSpecNotApplicable: "Matching specification cannot be applied to the
// <metric> metric".
[[noreturn]] void matchingSpecNotApplicableError(const Metric& metric);

// Facts asked by challenge validation.
// Whether every line of the expected file must have the same number of columns.
bool expectedHasFixedColumns(const Metric& metric);
// Whether every line of the input file must have the same number of columns.
bool inputHasFixedColumns(const Metric& metric);

// An expected line that cannot be turned into a best output line (a ClippEU line that
// is not wholly made of blank-separated clipping specifications).
class UnreadableExpectedLine : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output line that must get the best possible score against `expectedLine`.
// Throws UnreadableExpectedLine for an unreadable ClippEU line.
std::string bestOutputLineForExpected(const Metric& metric, std::string_view expectedLine);

}  // namespace vantu
