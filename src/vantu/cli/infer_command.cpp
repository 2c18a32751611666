#include "vantu/cli/infer_command.hpp"

#include <iostream>

#include "vantu/challenge/inference.hpp"

namespace vantu {

void runInferCommand(const special::Infer& command, const VantuSpecification& specification) {
  inferWithModel(command.modelPath, specification, std::cout);
}

}  // namespace vantu
