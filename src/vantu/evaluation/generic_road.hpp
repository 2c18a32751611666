#pragma once

// The generic road of one kind, for the files that instantiate it. The kinds are shared
// out among kGenericRoadParts such files, so that no single file compiles the road of
// every kind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/fatal.hpp"
#include "vantu/evaluation/bootstrap_roads.hpp"
#include "vantu/evaluation/runners.hpp"
#include "vantu/metrics/metric_kinds.hpp"

namespace vantu {

inline constexpr std::size_t kGenericRoadParts = 4;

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

// The kind's per-item step; a kind with a LineValuing also values two line texts as they
// stand, which the line pass uses when the lines are the items.
template <typename Traits>
struct KindRoadStep {
  const Traits& traits;
  auto operator()(const auto& expected, const auto& output) const { return traits.step(expected, output); }
  static auto valueOfLines(std::string_view expected, std::string_view output)
    requires HasLineValuing<typename Traits::Tag>
  {
    return LineValuing<typename Traits::Tag>::value(expected, output);
  }
};

// The kind's parsers and per-item step, folded by its final step for `metric` or, with a
// number of samples, by the bootstrap final step over fresh final steps.
template <typename Traits>
MetricOutput runKindRoad(const Traits& traits, const MetricOfTag<typename Traits::Tag>& metric,
                         std::optional<std::int64_t> bootstrapSamples, const LineSourcesSpecification& sources) {
  const KindRoadStep<Traits> step{traits};
  const auto readings = genericRoadReadings<typename Traits::Tag>();
  if (bootstrapSamples) {
    auto freshStep = [&metric] { return Traits::finalStep(metric); };
    return foldItemValues(readings, step,
                          bootstrapFinalStep<typename Traits::Value>(*bootstrapSamples, sources.threads, freshStep),
                          sources);
  }
  const MetricValue value = foldItemValues(readings, step, Traits::finalStep(metric), sources);
  return MetricOutput{SimpleRun{value}, std::nullopt};
}

// The generic road of the kinds of one part; `tag` is the kind of `metric`.
template <std::size_t Part>
MetricOutput runGenericRoadPart(const Metric& metric, const SAMetric& tag, std::optional<std::int64_t> bootstrapSamples,
                                const LineSourcesSpecification& sources) {
  return visitKind(tag, [&]<typename Traits>(const Traits& traits) -> MetricOutput {
    using Tag = typename Traits::Tag;
    if constexpr (HasFinalStep<Traits> && genericRoadPartOf(kindPosition<Tag>) == Part) {
      return runKindRoad(traits, std::get<MetricOfTag<Tag>>(metric), bootstrapSamples, sources);
    } else {
      support::fatal("the generic road of part " + std::to_string(Part) + " has no " + showMetric(metric));
    }
  });
}

extern template MetricOutput runGenericRoadPart<0>(const Metric&, const SAMetric&, std::optional<std::int64_t>,
                                                   const LineSourcesSpecification&);
extern template MetricOutput runGenericRoadPart<1>(const Metric&, const SAMetric&, std::optional<std::int64_t>,
                                                   const LineSourcesSpecification&);
extern template MetricOutput runGenericRoadPart<2>(const Metric&, const SAMetric&, std::optional<std::int64_t>,
                                                   const LineSourcesSpecification&);
extern template MetricOutput runGenericRoadPart<3>(const Metric&, const SAMetric&, std::optional<std::int64_t>,
                                                   const LineSourcesSpecification&);

}  // namespace vantu
