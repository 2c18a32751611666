/*
 * Reduces a metric to its kind and the kind to the runtime tag that selects a traits row;
 * hasFinalStep chains both conversions and asks that row whether it has a final step.
 */
#include "vantu/metrics/metric_kinds.hpp"

#include <type_traits>

#include "support/fatal.hpp"

namespace vantu {

AMetric toHelper(const Metric& metric) {
  return std::visit(
      [](const auto& m) -> AMetric {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Mean>) {
          support::fatal("the Mean meta-metric has no metric kind");
        } else {
          using Kind = KindOfMetric<M>;
          // The branch is chosen by the presence of the field, so a metric without it gives an
          // empty kind.
          if constexpr (requires { m.matchingSpecification; }) {
            return Kind{m.matchingSpecification};
          } else {
            return Kind{};
          }
        }
      },
      static_cast<const Metric::variant&>(metric));
}

SAMetric toSingletonMetric(const AMetric& kind) {
  return std::visit(
      [](const auto& k) -> SAMetric {
        using Tag = TagOfKind<std::decay_t<decltype(k)>>;
        if constexpr (requires { k.matchingSpecification; }) {
          return Tag{promoteMatchingSpecification(k.matchingSpecification)};
        } else {
          return Tag{};
        }
      },
      kind);
}

bool hasFinalStep(const Metric& metric) {
  // Mean must be answered before toHelper, which ends in a fatal error for it.
  if (std::holds_alternative<Mean>(metric)) return false;
  return visitKind(toSingletonMetric(toHelper(metric)),
                   []<typename Traits>(const Traits&) { return HasFinalStep<Traits>; });
}

}  // namespace vantu
