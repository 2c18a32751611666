#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --line-by-line: the rows of the scored items, marked with --mark-worst-features.
int runLineByLineCommand(const VantuOptions& options);

}  // namespace vantu
