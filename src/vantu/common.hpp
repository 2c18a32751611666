/*
 * Holds the value types that metrics and line readers exchange. A metric gives either one value or
 * the values of its bootstrap resamples, with an optional graph beside them. A line stream gives
 * items, errors or an end mark as ordinary values.
 */
#pragma once

#include <optional>
#include <string>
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
// An error carried as a stream element, so that the consumer chooses when to raise it and can add
// the line number.
struct Wrong {
  std::string message;
};
struct Done {};
template <typename T>
using SourceItem = std::variant<Got<T>, Wrong, Done>;

}  // namespace vantu
