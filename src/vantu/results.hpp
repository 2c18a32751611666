#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vantu {

using MetricValue = double;

struct SimpleRun {
  MetricValue value;
};
struct BootstrapResampling {
  std::vector<MetricValue> values;
};
using MetricResult = std::variant<SimpleRun, BootstrapResampling>;

struct GraphSeries {
  std::vector<std::pair<double, double>> graphPoints;
};

struct MetricOutput {
  MetricResult metricOutputResult;
  std::optional<GraphSeries> metricOutputGraph;
};

struct FormattingOptions {
  std::optional<int> decimalPlaces;
  bool asPercentage = false;
};

// One element of a parsed line stream.
template <typename T>
struct Got {
  T item;
};
struct Wrong {
  std::string message;
};
struct Done {};
template <typename T>
using SourceItem = std::variant<Got<T>, Wrong, Done>;

// The result of an output, its graph left behind.
const MetricResult& metricOutputResult(const MetricOutput& output);

// A bootstrap result without samples asked for its value.
class NoBootstrapSamples : public std::runtime_error {
 public:
  NoBootstrapSamples();
};

// The value of a SimpleRun; the first sample of a BootstrapResampling. Throws
// NoBootstrapSamples for a BootstrapResampling without samples.
MetricValue extractSimpleRunValue(const MetricResult& result);

// The plain text of a result: the standard text of the value ("0.5", "5.0e-2", "NaN"),
// or "[", the standard texts of the samples joined by ",", "]" ("[]" for none).
std::string showMetricResult(const MetricResult& result);
// The text of the result followed by `tail`; the precedence plays no part.
std::string showsMetricResult(int precedence, const MetricResult& result, std::string_view tail);
// "[", the texts of the results joined by ",", "]".
std::string showMetricResultList(const std::vector<MetricResult>& results);

}  // namespace vantu
