// The character-match road and the refusal of an unsupported Mean/, built on the dispatch
// items (vantu/dispatch_items.hpp).

#include <optional>
#include <string>
#include <utility>

#include "vantu/evaluation/dispatch_items.hpp"
#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/evaluation/metric_dispatch.hpp"

namespace vantu {

// Walks input, expected and output together and adds up the counts of the records, taking the
// F-measure once from the sums; a line thus weighs by its counts, not equally with the others.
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
    // The step gets the current number before it advances: from a first line number of 1, the
    // records are numbered 1, 2, 3. The items are moved out, so the record must not be read
    // afterwards.
    const std::optional<CharMatchCounts> counts =
        checkStepWithInput(countsOfLine, number++, std::move(record->inputItem),
                           std::move(record->expectedItem), std::move(record->outItem));
    if (counts) sums = addCharMatchCounts(sums, *counts);
  }
  return MetricOutput{SimpleRun{charMatchFMeasure(sums)}, std::nullopt};
}

void refuseMeanMetric() { meanMetricError(); }

}  // namespace vantu
