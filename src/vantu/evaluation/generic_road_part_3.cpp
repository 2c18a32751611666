// The generic road of the kinds at positions 3, 7, 11, ... of the metric table.

#include "vantu/evaluation/generic_road.hpp"

namespace vantu {

template MetricOutput runGenericRoadPart<3>(const Metric&, const SAMetric&, std::optional<std::int64_t>,
                                            const LineSourcesSpecification&);

}  // namespace vantu
