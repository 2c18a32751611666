#include "support/terminal_colours.hpp"

#include <optional>

#include <gmpxx.h>

#include "support/big_integer.hpp"
#include "support/process.hpp"

namespace vantu::support {

TerminalColours terminalColoursOfAnswer(bool succeeded, std::string_view output) {
  if (!succeeded) return TerminalColours::Plain;
  const std::optional<mpz_class> colours = readInteger(output);
  if (!colours) return TerminalColours::Plain;
  if (*colours >= 256) return TerminalColours::Colours256;
  if (*colours >= 8) return TerminalColours::Colours8;
  return TerminalColours::Plain;
}

TerminalColours queryTerminalColours() {
  const ProgramEnd end =
      runProgram(ProgramRun{{"tput", "colors"}, ChildInput::Closed, ChildOutput::Captured, ChildErrors::Captured});
  return terminalColoursOfAnswer(end.succeeded(), end.output);
}

}  // namespace vantu::support
