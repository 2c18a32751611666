#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --infer: the mixed output lines on standard output.
void runInferCommand(const special::Infer& command, const VantuSpecification& specification);

}  // namespace vantu
