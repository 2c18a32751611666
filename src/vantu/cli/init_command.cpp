#include "vantu/cli/init_command.hpp"

#include "support/fatal.hpp"
#include "vantu/challenge/challenge_creation.hpp"

namespace vantu {

void runInit(const VantuSpecification& specification) {
  if (!specification.expectedDirectory) support::fatal("--init without an expected directory");
  createChallenge(true, *specification.expectedDirectory, specification);
}

}  // namespace vantu
