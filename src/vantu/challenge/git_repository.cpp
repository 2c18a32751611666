/*
 * Runs git as a child process and turns its end status and the first line of its output into
 * answers or refusals. Queries capture the output and leave git's errors visible, yes-or-no
 * questions run silently, and commands whose progress matters share the program's streams. The two
 * checks are built from these: a failed command that they depend on raises GitCommandFailed, while
 * a repository in the wrong state raises SubmissionRefusal. Nothing is remembered between calls,
 * so each answer reflects the repository at that moment.
 */
#include "vantu/challenge/git_repository.hpp"

#include "support/process.hpp"

namespace vantu {

namespace {

using support::ChildErrors;
using support::ChildInput;
using support::ChildOutput;
using support::ProgramEnd;
using support::ProgramRun;

std::vector<std::string> gitCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"git"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// `command` has to be the full vector with "git" in front, because the message quotes it as it was
// run.
void requireSuccess(const ProgramEnd& end, const std::vector<std::string>& command) {
  if (end.succeeded()) return;
  throw GitCommandFailed("Command `" + support::commandLineText(command) + "` failed with " + end.describeEnd());
}

// Standard input empty, standard output and standard error captured (the errors dropped).
ProgramEnd runSilently(const std::vector<std::string>& arguments) {
  return support::runProgram(
      ProgramRun{gitCommand(arguments), ChildInput::Empty, ChildOutput::Captured, ChildErrors::Discarded});
}

// Every standard stream the program's own, so that git's progress and messages show.
ProgramEnd runInteractively(const std::vector<std::string>& arguments, bool delegateInterrupts = false) {
  return support::runProgram(ProgramRun{gitCommand(arguments), ChildInput::Inherited, ChildOutput::Inherited,
                                        ChildErrors::Inherited, delegateInterrupts});
}

}  // namespace

void failWithError(const std::string& message) { throw SubmissionRefusal(message); }

std::string gitQuery(const std::vector<std::string>& arguments) {
  const std::vector<std::string> command = gitCommand(arguments);
  const ProgramEnd end =
      support::runProgram(ProgramRun{command, ChildInput::Empty, ChildOutput::Captured, ChildErrors::Inherited});
  requireSuccess(end, command);
  // The line is copied into a string of its own, since `end` and its output are gone after the
  // return.
  return std::string(support::firstLine(end.output));
}

std::string repositoryTopLevel() { return gitQuery({"rev-parse", "--show-toplevel"}); }

// With a detached HEAD git answers "HEAD" here and does not fail.
std::string currentBranch() { return gitQuery({"rev-parse", "--abbrev-ref", "HEAD"}); }

// For "origin" the key is "remote.origin.url". git config ends with a non-zero status when the key
// is not set, so an unknown remote raises GitCommandFailed.
std::string getRemoteUrl(const std::string& remoteName) {
  return gitQuery({"config", "--get", "remote." + remoteName + ".url"});
}

void checkUncommittedChanges() {
  // The refresh must precede diff-index, which trusts the file times stored in the index: without
  // it, a file that was touched but not changed would count as a difference. With -q a file that
  // really changed does not make the refresh fail, and the decision is left to diff-index.
  const std::vector<std::string> refresh = {"update-index", "-q", "--ignore-submodules", "--refresh"};
  requireSuccess(runInteractively(refresh, /*delegateInterrupts=*/true), gitCommand(refresh));
  if (!runSilently({"diff-index", "--quiet", "HEAD", "--"}).succeeded()) {
    failWithError("Uncommitted changes. Please commit, push and re-run submitting.");
  }
}

void checkTrackingBranch() {
  runInteractively({"fetch"});  // on failure the last fetched state serves
  const std::string head = gitQuery({"rev-parse", "HEAD"});
  // The upstream by its full name ("refs/remotes/..."), which git cannot take for an
  // option whatever the remote and branch are called ("-x", "--upload-pack=...").
  const ProgramEnd upstream = runSilently({"rev-parse", "--symbolic-full-name", "@{u}"});
  // The query ran silently, so this message takes the place of git's own.
  if (!upstream.succeeded()) failWithError("No tracking branch found, use `git push -u origin BRANCH_NAME`");
  const std::string upstreamCommit =
      gitQuery({"rev-parse", "--verify", "--end-of-options", std::string(support::firstLine(upstream.output))});
  // The commits are compared for equality, so a branch that is ahead of, behind or diverged from
  // its upstream is refused alike.
  if (head != upstreamCommit) failWithError("Changes are not merged with remote branch.");
}

}  // namespace vantu
