/*
 * Creates a sample challenge in the expected directory, whose presence is checked first because
 * the optional is dereferenced in the next step.
 */
#include "vantu/cli/commands.hpp"

#include "support/fatal.hpp"
#include "vantu/challenge/challenge_creation.hpp"

namespace vantu {

int runInit(const VantuOptions& options) {
  const VantuSpecification& specification = options.specification;
  if (!specification.expectedDirectory) support::fatal("--init without an expected directory");
  createChallenge(true, *specification.expectedDirectory, specification);
  return 0;
}

}  // namespace vantu
