#pragma once

// Choosing the best of several metric values taken one after another (the best output for
// training, the best line for the oracle).

#include "vantu/metrics/metric_ordering.hpp"
#include "vantu/results.hpp"

namespace vantu {

// Whether a later candidate takes the place of the best so far: it is at least as good in
// the metric's direction (>= when higher is better, <= when lower is better), so among
// equal values the last one wins. A NaN never wins and a NaN best is never replaced.
bool laterValueWins(MetricOrdering ordering, MetricValue best, MetricValue later);

}  // namespace vantu
