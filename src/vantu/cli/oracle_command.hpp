#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --oracle-item-based: for every item, the line of the output that scores best.
int runOracleItemBased(const VantuOptions& options);

}  // namespace vantu
