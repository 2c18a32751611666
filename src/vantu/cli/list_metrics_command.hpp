#pragma once

namespace vantu {

// --list-metrics: the description of every metric on standard output.
void runListMetrics();

}  // namespace vantu
