/*
 * Picks the marked or the unmarked run by markWorstFeatures. Both get the same four arguments, so
 * the ordering, filter, specification and feature options reach either one.
 */
#include "vantu/cli/commands.hpp"

#include "vantu/line_by_line/line_by_line.hpp"
#include "vantu/line_by_line/marked_line_by_line.hpp"

namespace vantu {

int runLineByLineCommand(const VantuOptions& options) {
  if (options.markWorstFeatures) {
    runLineByLineMarked(options.resultOrdering, options.featureFilter, options.specification,
                        options.blackBoxDebuggingOptions);
  } else {
    runLineByLine(options.resultOrdering, options.featureFilter, options.specification,
                  options.blackBoxDebuggingOptions);
  }
  return 0;
}

}  // namespace vantu
