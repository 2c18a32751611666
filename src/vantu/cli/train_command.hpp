#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --train: the model's YAML text on standard output, written once it is complete.
int runTrain(const VantuOptions& options);

}  // namespace vantu
