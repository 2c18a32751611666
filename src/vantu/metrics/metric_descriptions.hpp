#pragma once

// The documentation of the metrics that the metric listing prints: for seven metric
// kinds a description, the format of an output line, and a worked example (its sample
// output, the metric's value on it and an explanation of that value). The expected side
// of the worked example is the test set of the metric's sample challenge.

#include <optional>
#include <string>
#include <string_view>


namespace vantu {

struct Metric;

struct MetricDescription {
  // Every line, the last one included, ends with a line break.
  std::string_view description;
  std::string_view formatDescription;
  // The output lines of the worked example, each ended by a line break.
  std::string_view sampleOutput;
  // The value of the metric on the worked example.
  double expectedScore;
  // Why the example gets that value; empty when nothing is explained.
  std::string_view explanation;
};

// The documentation of a metric; nothing for the kinds that are not described yet. The
// texts depend on the kind alone; the beta of an F-measure changes only the value.
std::optional<MetricDescription> metricDescription(const Metric& metric);

bool isDescribedMetric(const Metric& metric);

// The explanation as the listing writes it after the value: a line break and the text
// between parentheses, or nothing when there is no explanation.
std::string scoreExplanation(const MetricDescription& description);

}  // namespace vantu
