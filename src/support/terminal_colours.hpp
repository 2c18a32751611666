#pragma once

// How many colours the terminal can show, as the system's terminal-capability program
// "tput" reports it.

#include <string_view>

namespace vantu::support {

// What escape sequences the terminal takes: none, the 8 basic colours or the 256-colour
// palette.
enum class TerminalColours { Plain, Colours8, Colours256 };

// The colours of the answer of "tput colors": its exit status (absent when a signal
// ended it) and its standard output. Plain unless it exited with 0 and its output is one
// integer in the standard syntax (readInteger: white space around it allowed); then n >=
// 256 gives Colours256, 8 <= n < 256 Colours8, and fewer, negative numbers included,
// Plain.
TerminalColours terminalColoursOfAnswer(bool succeeded, std::string_view output);

// Runs "tput colors", looked up on PATH, without a shell, in the current directory with
// the environment inherited, its standard input a pipe closed at once, its standard error
// dropped and its standard output read to its end, and reads its answer
// (terminalColoursOfAnswer). An answer longer than a few KB counts as none: the program
// is ended and the output is plain. Whether
// standard output is a terminal plays no part. Throws std::runtime_error (ProgramNotFound
// among them) when the program cannot be started or talked to.
TerminalColours queryTerminalColours();

}  // namespace vantu::support
