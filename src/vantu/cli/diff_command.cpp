/*
 * Unpacks the Diff command for runDiff; options.specialCommand must be set, and std::get throws if
 * it holds another alternative.
 */
#include "vantu/cli/commands.hpp"

#include "vantu/line_by_line/diff.hpp"

namespace vantu {

int runDiffCommand(const VantuOptions& options) {
  const auto& diff = std::get<special::Diff>(*options.specialCommand);
  runDiff(options.resultOrdering, options.featureFilter, diff.otherOut, options.specification,
          options.blackBoxDebuggingOptions);
  return 0;
}

}  // namespace vantu
