#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --line-by-line: the rows of the scored items (--mark-worst-features is refused as not
// available yet).
int runLineByLineCommand(const VantuOptions& options);

}  // namespace vantu
