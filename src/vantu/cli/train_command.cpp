/*
 * Trains a model of the type that the special command names and prints its rendered text.
 */
#include "vantu/cli/commands.hpp"

#include <iostream>

#include "vantu/challenge/model.hpp"
#include "vantu/challenge/model_training.hpp"

namespace vantu {

int runTrain(const VantuOptions& options) {
  // The special command must be set and hold TrainModel; std::get throws for another alternative.
  const auto& command = std::get<special::TrainModel>(*options.specialCommand);
  std::cout << renderModel(trainModel(command.modelType, options.specification));
  return 0;
}

}  // namespace vantu
