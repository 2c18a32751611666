/*
 * Prints the listing that metricListingText makes with testExpectedContents; no option influences
 * it, hence the unnamed parameter.
 */
#include "vantu/cli/commands.hpp"

#include <iostream>

#include "vantu/challenge/sample_challenge_data.hpp"
#include "vantu/metrics/metric_listing.hpp"

namespace vantu {

int runListMetrics(const VantuOptions&) {
  std::cout << metricListingText(testExpectedContents) << '\n';
  return 0;
}

}  // namespace vantu
