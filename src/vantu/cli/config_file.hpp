#pragma once

// A challenge's config.txt: its words are put before the arguments of the command line.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vantu/cli/options_parser.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

// Parses the arguments; when that succeeds and `readConfig` is on, looks for config.txt
// (configFilePath) and, when it is a file, parses its words followed by the arguments
// again, without reading config.txt a second time. A config.txt that cannot be read or is
// not UTF-8 raises std::runtime_error naming its path; one that is not a regular file (a
// FIFO, a device) is not read but raises ValidationException NotARegularFile; for
// --validate, one that leads out of the challenge directory raises LeadsOutOfTheChallenge.
// A config.txt may set evaluation options only (those whose row in the option table
// allows it): one that gives a command option, --brinoc-host, --token,
// --brinoc-git-annex-remote or --plot-graph raises VantuException naming the option and
// its path, before the combined words are parsed.
OptionsParseResult parseOptionsWithConfig(bool readConfig, const std::vector<std::string>& arguments);

// Where config.txt is sought: in the expected directory when one is given, else in the
// out directory.
std::string configFilePath(const VantuOptions& options);

// A config.txt character: a literal character of a word, or white space that cuts words.
namespace config {
struct Literal {
  char32_t character;
  bool operator==(const Literal&) const = default;
};
struct Separator {
  bool operator==(const Separator&) const = default;
};
}  // namespace config
using ConfigToken = std::variant<config::Literal, config::Separator>;

// White space cuts words unless a backslash stands before it (the backslash is dropped);
// a backslash before any other character, or at the very end, is kept as it is.
std::vector<ConfigToken> tokenizeConfigText(std::string_view text);

// The non-empty words of a config.txt text, in order.
std::vector<std::string> configWords(std::string_view text);

}  // namespace vantu
