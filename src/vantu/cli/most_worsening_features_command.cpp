/*
 * Takes the second output's name from the MostWorseningFeatures command and passes it on with the
 * ordering; no feature filter is forwarded.
 */
#include "vantu/cli/commands.hpp"

#include "vantu/analysis/worst_features.hpp"

namespace vantu {

int runMostWorseningFeaturesCommand(const VantuOptions& options) {
  const auto& command = std::get<special::MostWorseningFeatures>(*options.specialCommand);
  runMostWorseningFeatures(options.resultOrdering, command.otherOut, options.specification,
                           options.blackBoxDebuggingOptions);
  return 0;
}

}  // namespace vantu
