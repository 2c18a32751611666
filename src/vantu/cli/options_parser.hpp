#pragma once

// Reading the words of the command line into VantuOptions, with the table of every option.

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "support/option_parser.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

// The options, or the parser's help request or error report (rendered by the caller with
// the program's name: help on standard output with exit code 0, errors on standard error
// with exit code 1).
using OptionsParseResult = std::variant<VantuOptions, support::ParseFailure>;

// One parse of the words, without looking for config.txt.
OptionsParseResult parseOptions(const std::vector<std::string>& words);

// An option that the parser takes from some words.
struct TakenOption {
  std::size_t word;      // the word that names it (for clustered short flags, the cluster)
  std::string written;   // its name as written there: "--submit" or "-S"
  std::string longName;  // without the leading "--": "submit"
  bool mayStandInConfig;  // whether a challenge's config.txt may give it
};

// The options that a parse of the words takes, in their order, up to the end of the words
// or the first problem (an error or a help request).
std::vector<TakenOption> takenOptions(const std::vector<std::string>& words);

}  // namespace vantu
