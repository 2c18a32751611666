#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --diff OTHER-OUT: the rows of the items whose output and score changed.
int runDiffCommand(const VantuOptions& options);

}  // namespace vantu
