/*
 * Passes the result ordering, the specification and the debugging options to the worst-features
 * analysis.
 */
#include "vantu/cli/commands.hpp"

#include "vantu/analysis/worst_features.hpp"

namespace vantu {

int runWorstFeaturesCommand(const VantuOptions& options) {
  runWorstFeatures(options.resultOrdering, options.specification, options.blackBoxDebuggingOptions);
  return 0;
}

}  // namespace vantu
