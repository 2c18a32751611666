#pragma once

// The generic road of the kinds of one part, for the files that instantiate it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "support/fatal.hpp"
#include "vantu/evaluation/bootstrap_roads.hpp"
#include "vantu/evaluation/generic_road.hpp"
#include "vantu/evaluation/runners.hpp"
#include "vantu/metrics/metric_kinds.hpp"

namespace vantu {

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
    return foldItemValues(readings, step, bootstrapFinalStep<typename Traits::Value>(*bootstrapSamples, sources.threads, freshStep),
                          sources);
  }
  const MetricValue value = foldItemValues(readings, step, Traits::finalStep(metric), sources);
  return MetricOutput{SimpleRun{value}, std::nullopt};
}

// The generic road of the kind Tag, which has a final step; `tag` holds a Tag.
template <typename Tag>
MetricOutput runGenericRoadOfKind(const Metric& metric, const SAMetric& tag,
                                  std::optional<std::int64_t> bootstrapSamples, const LineSourcesSpecification& sources) {
  return runKindRoad(KindTraits<Tag>(std::get<Tag>(tag)), std::get<MetricOfTag<Tag>>(metric), bootstrapSamples,
                     sources);
}

// The road of the kind Tag when it belongs to the part, else none.
template <std::size_t Part, typename Tag>
constexpr GenericRoad roadInPart() {
  if constexpr (HasFinalStep<KindTraits<Tag>> && genericRoadPartOf(kindPosition<Tag>) == Part) {
    return &runGenericRoadOfKind<Tag>;
  } else {
    return nullptr;
  }
}

template <std::size_t Part>
MetricOutput runGenericRoadPart(const Metric& metric, const SAMetric& tag, std::optional<std::int64_t> bootstrapSamples,
                                const LineSourcesSpecification& sources) {
  // The roads of the part's kinds, by the position of the kind: only those are compiled here.
  static constexpr auto roads = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<GenericRoad, sizeof...(I)>{
        roadInPart<Part, std::variant_alternative_t<I, SAMetric>>()...};
  }(std::make_index_sequence<std::variant_size_v<SAMetric>>{});
  const GenericRoad road = roads[tag.index()];
  if (road == nullptr) {
    support::fatal("the generic road of part " + std::to_string(Part) + " has no " + showMetric(metric));
  }
  return road(metric, tag, bootstrapSamples, sources);
}

}  // namespace vantu
