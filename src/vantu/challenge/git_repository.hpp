#pragma once

// What the submission asks of the git repository it runs in, and its refusals. Git is run
// in the working directory with an argument vector, one command at a time; nothing a
// caller passes reaches a shell.

#include <stdexcept>
#include <string>
#include <vector>

namespace vantu {

// A refusal of the submission. The command prints "ERROR: " and the message on standard
// error and ends with exit code 1.
class SubmissionRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void failWithError(const std::string& message);

// A git command that ended with a non-zero status: "Command `git ...` failed with exit
// status N" (git has explained why on standard error).
class GitCommandFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs git with `arguments` (after "git"), standard input empty, standard error the
// program's own; the first line of its output. Throws GitCommandFailed, and
// support::ProgramNotFound when git is not on PATH.
std::string gitQuery(const std::vector<std::string>& arguments);

// The absolute path of the top-level directory of the working tree, asked afresh.
std::string repositoryTopLevel();
// The short name of the checked-out branch.
std::string currentBranch();
// The URL configured for the remote `remoteName` (given to git as one argument).
std::string getRemoteUrl(const std::string& remoteName);

// Returns when git sees no difference between the last commit and the working tree
// (untracked files do not count); refuses otherwise.
void checkUncommittedChanges();
// Fetches (a failed fetch is passed over), then returns when the checked-out branch has an
// upstream whose commit is the current commit; refuses otherwise.
void checkTrackingBranch();

}  // namespace vantu
