/*
 * Takes the model path out of the Infer command and lets inferWithModel write to std::cout.
 */
#include "vantu/cli/commands.hpp"

#include <iostream>

#include "vantu/challenge/inference.hpp"

namespace vantu {

int runInfer(const VantuOptions& options) {
  const auto& command = std::get<special::Infer>(*options.specialCommand);
  inferWithModel(command.modelPath, options.specification, std::cout);
  return 0;
}

}  // namespace vantu
