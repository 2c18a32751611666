#include "vantu/cli/submit_command.hpp"

#include <iostream>

#include "vantu/challenge/git_repository.hpp"
#include "vantu/challenge/submission.hpp"
#include "vantu/cli/command_dispatch.hpp"

namespace vantu {

void runSubmitCommand(const VantuSpecification& specification) {
  try {
    submitToPlatform(specification.brinocHost, specification.token, specification.brinocGitAnnexRemote);
  } catch (const SubmissionRefusal& refusal) {
    std::cout.flush();
    std::cerr << "ERROR: " << refusal.what() << '\n';
    throw ExitRequest{1};
  }
}

}  // namespace vantu
