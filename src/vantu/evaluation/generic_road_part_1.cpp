// The generic road of the kinds at positions 1, 5, 9, ... of the metric table.

#include "vantu/evaluation/generic_road.hpp"

namespace vantu {

template MetricOutput runGenericRoadPart<1>(const Metric&, const SAMetric&, std::optional<std::int64_t>,
                                            const LineSourcesSpecification&);

}  // namespace vantu
