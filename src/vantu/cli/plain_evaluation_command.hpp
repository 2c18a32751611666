#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// No command option: evaluates the specification, draws the calibration graphs of
// --plot-graph, then prints the results. Returns 1 when there was no metric to print.
int runPlainEvaluation(const VantuOptions& options);

}  // namespace vantu
