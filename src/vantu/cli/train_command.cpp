#include "vantu/cli/train_command.hpp"

#include <iostream>

#include "vantu/challenge/model.hpp"
#include "vantu/challenge/model_training.hpp"

namespace vantu {

void runTrainCommand(const special::TrainModel& command, const VantuSpecification& specification) {
  std::cout << renderModel(trainModel(command.modelType, specification));
}

}  // namespace vantu
