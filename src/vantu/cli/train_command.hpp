#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --train: the model's YAML text on standard output, written once it is complete.
void runTrainCommand(const special::TrainModel& command, const VantuSpecification& specification);

}  // namespace vantu
