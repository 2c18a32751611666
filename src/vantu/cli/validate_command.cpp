/*
 * Runs the challenge check on the expected directory and returns 0 once it comes back without
 * throwing.
 */
#include "vantu/cli/commands.hpp"

#include <iostream>

#include "vantu/challenge/validate_challenge.hpp"

namespace vantu {

int runValidate(const VantuOptions& options) {
  const VantuSpecification& specification = options.specification;
  validateChallenge(*specification.expectedDirectory, specification, std::cout, std::cerr);
  return 0;
}

}  // namespace vantu
