#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --init with --expected-directory: a sample challenge for the main metric in that
// directory.
int runInit(const VantuOptions& options);

}  // namespace vantu
