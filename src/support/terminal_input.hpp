#pragma once

// Reading answers from standard input (std::cin) at a prompt.

#include <optional>
#include <string>

namespace vantu::support {

// One line of standard input without its LINE FEED (a last line without one counts), or
// nothing at the end of the input. When standard input is a terminal the typed
// characters are not echoed; echo comes back on every way out: a return, an exception,
// and the interrupt, quit, hang-up and termination signals, which then end the program
// as they would have.
std::optional<std::string> readLineWithoutEcho();

}  // namespace vantu::support
