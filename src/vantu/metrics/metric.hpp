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
#include "vantu/metrics/metric_table.hpp"

namespace vantu {

struct Metric;

// The structs of the metrics, by the shape of their parameters.
#define VANTU_METRIC_STRUCT(Name, Parameters, ...) VANTU_METRIC_STRUCT_##Parameters(Name)
#define VANTU_METRIC_STRUCT_Plain(Name)                         \
  struct Name {                                                 \
    friend bool operator==(const Name&, const Name&) = default; \
  };
#define VANTU_METRIC_STRUCT_Beta(Name)                          \
  struct Name {                                                 \
    double beta;                                                \
    friend bool operator==(const Name&, const Name&) = default; \
  };
#define VANTU_METRIC_STRUCT_Bits(Name)                          \
  struct Name {                                                 \
    std::uint32_t bits = kDefaultHashedBits;                    \
    friend bool operator==(const Name&, const Name&) = default; \
  };
#define VANTU_METRIC_STRUCT_BetaAndMatching(Name)               \
  struct Name {                                                 \
    double beta;                                                \
    MatchingSpecification matchingSpecification = ExactMatch{}; \
    friend bool operator==(const Name&, const Name&) = default; \
  };
// The mean of the inner metric's per-item scores.
#define VANTU_METRIC_STRUCT_InnerMetric(Name)                   \
  struct Name {                                                 \
    Indirect<Metric> innerMetric;                               \
    friend bool operator==(const Name&, const Name&) = default; \
  };

// The bit count of a hashed metric whose name has none.
inline constexpr std::uint32_t kDefaultHashedBits = 10;

VANTU_METRIC_TABLE(VANTU_METRIC_STRUCT)
#undef VANTU_METRIC_STRUCT
#undef VANTU_METRIC_STRUCT_Plain
#undef VANTU_METRIC_STRUCT_Beta
#undef VANTU_METRIC_STRUCT_Bits
#undef VANTU_METRIC_STRUCT_BetaAndMatching
#undef VANTU_METRIC_STRUCT_InnerMetric

#define VANTU_METRIC_CASE(Name, ...) , Name

// The 34 metrics, in the order of the table. A plain immutable value: copy it, compare
// it with ==, match it with std::visit.
struct Metric : std::variant<VANTU_TABLE_LIST(VANTU_METRIC_TABLE(VANTU_METRIC_CASE))> {
  using variant::variant;
};
#undef VANTU_METRIC_CASE

// The facts of each metric, from its row of the table.
template <typename M>
inline constexpr MetricFacts kMetricFacts = {};
#define VANTU_METRIC_FACTS(Name, Parameters, ...) \
  template <>                                     \
  inline constexpr MetricFacts kMetricFacts<Name>{__VA_ARGS__};
VANTU_METRIC_TABLE(VANTU_METRIC_FACTS)
#undef VANTU_METRIC_FACTS

// The facts of the metric's row (for Mean those of its own row: its name).
const MetricFacts& metricFacts(const Metric& metric);

// The metric below any number of Mean wrappers.
const Metric& innermostMetric(const Metric& metric);

MetricOrdering getMetricOrdering(const Metric& metric);

// Whether Mean/ of this metric can be evaluated: the mean of per-item scores is defined
// for WER, CER and MultiLabel-F (any matching) only.
bool meanIsDefinedFor(const Metric& inner);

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

}  // namespace vantu
