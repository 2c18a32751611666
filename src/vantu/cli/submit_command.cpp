/*
 * Sends the run's submission to the platform: the host, the token and the git-annex remote come
 * from the specification. Only a SubmissionRefusal becomes exit code 1 here; other exceptions pass
 * to the caller.
 */
#include "vantu/cli/commands.hpp"

#include <iostream>

#include "support/utf8.hpp"

#include "vantu/challenge/git_repository.hpp"
#include "vantu/challenge/submission.hpp"
#include "vantu/cli/command_dispatch.hpp"

namespace vantu {

int runSubmit(const VantuOptions& options) {
  const VantuSpecification& specification = options.specification;
  try {
    submitToPlatform(specification.brinocHost, specification.token, specification.brinocGitAnnexRemote);
  } catch (const SubmissionRefusal& refusal) {
    // Standard output is flushed first so that text already written there comes out before the
    // error line.
    std::cout.flush();
    std::cerr << "ERROR: " << support::showControlCharacters(refusal.what()) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace vantu
