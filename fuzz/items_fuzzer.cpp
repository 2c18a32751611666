// The items of every metric kind: the first byte picks the kind (and, for MultiLabel-F,
// the second its matching specification); the first line of the rest is an expected
// item, the second an output item. Each is read with the kind's reader as the pipeline
// hands it over (valid UTF-8, no LINE FEED); when both read, the per-item step runs, and
// so does the final step on the value, given twice.

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <variant>

#include "fuzz_input.hpp"
#include "support/utf8.hpp"
#include "vantu/metrics/metric_kinds.hpp"
#include "vantu/vantu_exception.hpp"

namespace {

using namespace vantu;

template <std::size_t... I>
SAMetric tagAt(std::size_t index, std::index_sequence<I...>) {
  SAMetric tags[] = {SAMetric(std::in_place_index<I>)...};
  return tags[index];
}

SMatchingSpecification matchingSpecificationOf(std::uint8_t byte) {
  const MatchingSpecification exact = ExactMatch{};
  const MatchingSpecification fuzzy = FuzzyMatch{};
  const MatchingSpecification specifications[] = {
      exact, fuzzy, CutLabel{exact}, SmartMatch{fuzzy}, Harden{fuzzy}, Harden{MatchingSpecification{CutLabel{exact}}},
  };
  return promoteMatchingSpecification(specifications[byte % std::size(specifications)]);
}

// A metric of the tag's row: the parameters do not change its items; F-scores get the
// usual beta of 1.
template <typename Tag>
MetricOfTag<Tag> metricOf(const Tag&) {
  MetricOfTag<Tag> metric{};
  if constexpr (requires { metric.beta; }) metric.beta = 1.0;
  return metric;
}

template <typename Traits>
void runFinalStep(const typename Traits::Tag& tag, const typename Traits::Value& value) {
  if constexpr (HasFinalStep<Traits>) {
    auto finalStep = Traits::finalStep(metricOf(tag));
    finalStep.consume(value);
    finalStep.consume(value);
    (void)finalStep.finish();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::inputText(data, size);
  constexpr std::size_t kinds = std::variant_size_v<SAMetric>;
  SAMetric tag = tagAt(fuzz::takeByte(text) % kinds, std::make_index_sequence<kinds>());
  const std::uint8_t matching = fuzz::takeByte(text);
  if (auto* multiLabel = std::get_if<SAMultiLabelFMeasure>(&tag)) {
    multiLabel->matchingSpecification = matchingSpecificationOf(matching);
  }
  const std::vector<std::string_view> lines = fuzz::partsOf(text);
  const std::string expectedLine = support::sanitizeUtf8(fuzz::partAt(lines, 0));
  const std::string outputLine = support::sanitizeUtf8(fuzz::partAt(lines, 1));
  fuzz::ignoringInputErrors<VantuException>([&] {
    visitKind(tag, [&](const auto& traits) {
      using Traits = std::decay_t<decltype(traits)>;
      const auto expected = Traits::parseExpected(expectedLine);
      const auto output = Traits::parseOutput(outputLine);
      if (expected.index() != 0 || output.index() != 0) return;
      const auto value = traits.step(std::get<0>(expected), std::get<0>(output));
      runFinalStep<Traits>(std::get<typename Traits::Tag>(tag), value);
    });
  });
  return 0;
}
