#include "vantu/cli/validate_command.hpp"

#include <iostream>

#include "vantu/challenge/validate_challenge.hpp"

namespace vantu {

void runValidateCommand(const VantuSpecification& specification) {
  validateChallenge(*specification.expectedDirectory, specification, std::cout, std::cerr);
}

}  // namespace vantu
