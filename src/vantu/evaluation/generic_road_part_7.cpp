// The generic road of the kinds of part 7 (genericRoadPartOf).

#include "vantu/evaluation/generic_road_part.hpp"

namespace vantu {

template MetricOutput runGenericRoadPart<7>(const Metric&, const SAMetric&, std::optional<std::int64_t>,
                                            const LineSourcesSpecification&);

}  // namespace vantu
