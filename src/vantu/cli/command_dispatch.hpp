#pragma once

#include <string>
#include <variant>
#include <vector>

#include "support/option_parser.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

// A command: runs with all its input and output and gives the program's exit code.
using CommandFunction = int (*)(const VantuOptions&);

// Printed instead of running --init or --validate when no challenge directory is given.
inline constexpr char initUsageText[] =
    "Run:\n"
    "    vantu --init --expected-directory CHALLENGE --metric METRIC-NAME --precision "
    "NUMBER-OF-DIGITS\n"
    "to create a directory CHALLENGE representing a Brinoc challenge.\n"
    "\n"
    "(Note that `--out-directory` option is not taken into account with `--init` option.)";
inline constexpr char validateUsageText[] =
    "Run:\n"
    "    vantu --validate --expected-directory CHALLENGE\n"
    "to validate a directory CHALLENGE representing a Brinoc challenge.";

// The parse failure, for the caller to report, or the exit code of the command that ran.
using RunOutcome = std::variant<support::ParseFailure, int>;

// Reads the arguments (with the words of config.txt) and runs the command they select:
// a special command, or else the plain evaluation.
RunOutcome parseOptionsAndRun(const std::vector<std::string>& arguments);

}  // namespace vantu
