#include "vantu/cli/line_by_line_command.hpp"

#include <stdexcept>

#include "vantu/line_by_line/line_by_line.hpp"

namespace vantu {

int runLineByLineCommand(const VantuOptions& options) {
  if (options.markWorstFeatures) throw std::runtime_error("--mark-worst-features is not available yet");
  runLineByLine(options.resultOrdering, options.featureFilter, options.specification,
                options.blackBoxDebuggingOptions);
  return 0;
}

}  // namespace vantu
