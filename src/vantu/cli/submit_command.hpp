#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --submit: a refusal is "ERROR: " and its message on standard error, exit code 1.
int runSubmit(const VantuOptions& options);

}  // namespace vantu
