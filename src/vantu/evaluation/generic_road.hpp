#pragma once

// The generic road: the road of every kind with a final step, its parsers and per-item
// step folded by its final step. The kinds are shared out among kGenericRoadParts files
// (generic_road_part_N.cpp), so that no single file compiles the road of every kind; the
// road of a part is defined in generic_road_part.hpp, which only those files include.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "vantu/evaluation/runners.hpp"
#include "vantu/metrics/metric_kinds.hpp"

namespace vantu {

// One part per kind with a final step today; a new kind shares a part with another.
inline constexpr std::size_t kGenericRoadParts = 26;

// The kinds with a final step, dealt out in turn in the order of the table: the part
// whose file holds the road of the kind at `kindPosition`.
constexpr std::size_t genericRoadPartOf(std::size_t kindPosition) {
  constexpr auto hasFinalStepAt = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<bool, sizeof...(I)>{HasFinalStep<KindTraits<std::variant_alternative_t<I, SAMetric>>>...};
  }(std::make_index_sequence<std::variant_size_v<SAMetric>>{});
  std::size_t dealt = 0;
  for (std::size_t position = 0; position < kindPosition; ++position) dealt += hasFinalStepAt[position] ? 1 : 0;
  return dealt % kGenericRoadParts;
}

// The item readings of the generic road of a kind: the kind's own, but for MultiLabel-F,
// which reads its labels as its plain road always has: output words below probability
// 0.5 dropped. genericRoadParsers: the same as item parsers.
template <typename Tag>
auto genericRoadReadings() {
  if constexpr (std::is_same_v<Tag, SAMultiLabelFMeasure>) {
    return wordListReadings();
  } else {
    return kindItemReadings(Tag{});
  }
}

template <typename Tag>
auto genericRoadParsers() {
  const auto readings = genericRoadReadings<Tag>();
  return ParserSpecWithoutInput{readings.expected.fromTarget, readings.output.fromTarget};
}

// The generic road of the kinds of one part; `tag` is the kind of `metric`. Each part is
// instantiated by its own file.
template <std::size_t Part>
MetricOutput runGenericRoadPart(const Metric& metric, const SAMetric& tag, std::optional<std::int64_t> bootstrapSamples,
                                const LineSourcesSpecification& sources);

// The road of a part, or of one kind.
using GenericRoad = MetricOutput (*)(const Metric&, const SAMetric&, std::optional<std::int64_t>,
                                     const LineSourcesSpecification&);

}  // namespace vantu
