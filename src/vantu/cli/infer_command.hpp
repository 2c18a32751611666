#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --infer: the mixed output lines on standard output.
int runInfer(const VantuOptions& options);

}  // namespace vantu
