#include "vantu/metrics/metric_kinds.hpp"

#include <stdexcept>

namespace vantu {

namespace {

#define VANTU_KIND_OF(Name) \
  AMetric kindOf(const Name&) { return A##Name{}; }
VANTU_FIELDLESS_KINDS(VANTU_KIND_OF)
#undef VANTU_KIND_OF

AMetric kindOf(const MultiLabelFMeasure& metric) {
  return AMultiLabelFMeasure{metric.matchingSpecification};
}

[[noreturn]] AMetric kindOf(const Mean&) {
  throw std::logic_error("internal error: the Mean meta-metric has no metric kind");
}

#define VANTU_TAG_OF(Name) \
  SAMetric tagOf(const A##Name&) { return SA##Name{}; }
VANTU_FIELDLESS_KINDS(VANTU_TAG_OF)
#undef VANTU_TAG_OF

SAMetric tagOf(const AMultiLabelFMeasure& kind) {
  return SAMultiLabelFMeasure{promoteMatchingSpecification(kind.matchingSpecification)};
}

}  // namespace

AMetric toHelper(const Metric& metric) {
  return std::visit([](const auto& m) { return kindOf(m); }, static_cast<const Metric::variant&>(metric));
}

SAMetric toSingletonMetric(const AMetric& kind) {
  return std::visit([](const auto& k) { return tagOf(k); }, kind);
}

}  // namespace vantu
