#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --version: prints the version line; evaluates nothing.
int runVersion(const VantuOptions& options);

}  // namespace vantu
