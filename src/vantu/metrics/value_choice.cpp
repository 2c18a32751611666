#include "vantu/metrics/value_choice.hpp"

#include "support/fatal.hpp"

namespace vantu {

bool laterValueWins(MetricOrdering ordering, MetricValue best, MetricValue later) {
  // Every comparison with a NaN is false.
  switch (ordering) {
    case MetricOrdering::TheHigherTheBetter:
      return later >= best;
    case MetricOrdering::TheLowerTheBetter:
      return later <= best;
  }
  support::fatal("unknown metric ordering");
}

}  // namespace vantu
