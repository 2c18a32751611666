#pragma once

// Running another program without a shell: the program and its arguments as a vector
// (the program looked up on PATH), each standard stream chosen on its own, the end
// waited for. Nothing the arguments hold is ever interpreted by a shell.

#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantu::support {

enum class ChildInput {
  Inherited,  // the program's own standard input
  Empty,      // reads end at once
  Closed,     // a pipe whose writing end is closed before the program runs: reads end at once
};
enum class ChildOutput {
  Inherited,  // the program's own standard output
  Captured,   // collected into ProgramEnd::output
};
enum class ChildErrors {
  Inherited,  // the program's own standard error
  Discarded,
  Captured,   // collected into ProgramEnd::errorOutput, drained along with the output
};

struct ProgramRun {
  std::vector<std::string> arguments;  // arguments[0] names the program
  ChildInput input = ChildInput::Inherited;
  ChildOutput output = ChildOutput::Inherited;
  ChildErrors errors = ChildErrors::Inherited;
  // While the program runs, the terminal's interrupt and quit signals are ignored here and
  // left to it; when it is ended by one of them, this process is ended by the same signal.
  bool delegateInterrupts = false;
  // The most bytes of captured standard output that are kept: a program that writes more
  // is ended (SIGKILL) as soon as it does, and its end says so (ProgramEnd::outputCut).
  std::size_t outputLimit = std::numeric_limits<std::size_t>::max();
};

struct ProgramEnd {
  std::optional<int> exitStatus;  // absent when a signal ended the program
  int signal = 0;                 // the signal that ended it, when exitStatus is absent
  std::string output;             // standard output, when captured
  std::string errorOutput;        // standard error, when captured
  bool outputCut = false;         // more than ProgramRun::outputLimit was written: ended early

  bool succeeded() const { return exitStatus == 0; }
  // "exit status 1", "signal 9".
  std::string describeEnd() const;
};

// The program is not on the search path: "\"git\" not found on the search path (PATH)".
class ProgramNotFound : public std::runtime_error {
 public:
  explicit ProgramNotFound(const std::string& program);
};

// Runs the program and waits for its end. Anything written to std::cout before is flushed
// first, so that its output follows ours. Throws ProgramNotFound, or std::runtime_error
// when the program cannot be started or its output cannot be read.
ProgramEnd runProgram(const ProgramRun& run);

// The text before the first LINE FEED, or the whole text when it holds none.
std::string_view firstLine(std::string_view text);

// The arguments joined by blanks, for messages.
std::string commandLineText(const std::vector<std::string>& arguments);

}  // namespace vantu::support
