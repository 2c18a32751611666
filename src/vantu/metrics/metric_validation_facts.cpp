/*
 * Answers what challenge validation asks about a metric. The three column-and-rule lookups first
 * strip wrappers with innermostMetric and then read one field of metricFacts, so a wrapped metric
 * gets the answer of the metric inside it. bestOutputLineForExpected looks up the rule and hands
 * it to appendBestOutputLine, which can also be called directly with a rule fetched once for many
 * lines.
 */
#include "vantu/metrics/metric_validation_facts.hpp"

#include <vector>

#include "support/fatal.hpp"
#include "vantu/metrics/clippings.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/number_readers.hpp"

namespace vantu {

namespace {

// The whole line is parsed before anything is written, so a throw leaves `out` as it was. A
// specification on page 2 with inner corners (10, 20) and (30, 40) becomes "2/10,20,30,40". An
// empty or blank line holds no specifications and appends nothing.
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
  return metricFacts(innermostMetric(metric)).expectedHasFixedColumns;
}

bool inputHasFixedColumns(const Metric& metric) { return metricFacts(innermostMetric(metric)).inputHasFixedColumns; }

BestOutputLineRule bestOutputLineRule(const Metric& metric) {
  return metricFacts(innermostMetric(metric)).bestOutputLine;
}

void appendBestOutputLine(BestOutputLineRule rule, std::string_view expectedLine, std::string& out) {
  switch (rule) {
    case BestOutputLineRule::SameLine:
      out += expectedLine;
      return;
    case BestOutputLineRule::FirstField:
      // Without a TAB, find gives npos and substr takes the whole line.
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
  // Reached only by a value outside the enumerators, since each case above returns.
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
