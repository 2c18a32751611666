// The generic road of the kinds at positions 2, 6, 10, ... of the metric table.

#include "vantu/evaluation/generic_road.hpp"

namespace vantu {

template MetricOutput runGenericRoadPart<2>(const Metric&, const SAMetric&, std::optional<std::int64_t>,
                                            const LineSourcesSpecification&);

}  // namespace vantu
