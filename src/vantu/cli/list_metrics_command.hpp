#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --list-metrics: the description of every metric on standard output.
int runListMetrics(const VantuOptions& options);

}  // namespace vantu
