/*
 * Runs `tput colors` and maps the number it prints to a colour level, with plain for a failed run
 * or an unreadable answer.
 */
#include "support/terminal_colours.hpp"

#include <optional>

#include <gmpxx.h>

#include "support/big_integer.hpp"
#include "support/process.hpp"

namespace vantu::support {

TerminalColours terminalColoursOfAnswer(bool succeeded, std::string_view output) {
  if (!succeeded) return TerminalColours::Plain;
  // Read at arbitrary precision, so a long run of digits cannot overflow into a wrong level.
  const std::optional<mpz_class> colours = readInteger(output);
  if (!colours) return TerminalColours::Plain;
  if (*colours >= 256) return TerminalColours::Colours256;
  if (*colours >= 8) return TerminalColours::Colours8;
  return TerminalColours::Plain;
}

namespace {

// The answer is a number: anything longer is no answer.
constexpr std::size_t kLongestAnswer = 4096;

}  // namespace

TerminalColours queryTerminalColours() {
  ProgramRun run{{"tput", "colors"}, ChildInput::Closed, ChildOutput::Captured, ChildErrors::Discarded};
  run.outputLimit = kLongestAnswer;
  const ProgramEnd end = runProgram(run);
  // The first digits of a cut output could still read as an integer, so a cut counts as failure.
  return terminalColoursOfAnswer(end.succeeded() && !end.outputCut, end.output);
}

}  // namespace vantu::support
