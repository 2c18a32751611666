/*
 * Prints the version text and returns 0 whatever the options hold.
 */
#include "vantu/cli/commands.hpp"

#include <iostream>

#include "vantu/cli/version.hpp"

namespace vantu {

int runVersion(const VantuOptions&) {
  std::cout << versionText << '\n';
  return 0;
}

}  // namespace vantu
