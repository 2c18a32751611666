#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "support/option_parser.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

// Ends the program with an exit code after the caller has printed what it wanted; the entry
// point writes nothing further.
struct ExitRequest {
  int exitCode;
};

inline constexpr const char* versionText = "vantu 1.38.0.0";

extern const char* const initUsageText;
extern const char* const validateUsageText;

// Reads the arguments (with the words of config.txt) and runs the command they name.
// Returns the parse failure, or the options; a plain evaluation has already printed its
// results when this returns.
using RunOutcome = std::variant<support::ParseFailure, VantuOptions>;
RunOutcome parseOptionsAndRun(const std::vector<std::string>& arguments);

}  // namespace vantu
