#pragma once

// A small command-line option parser: long options ("--name", "--name=value",
// "--name value"), short options ("-x", "-xVALUE", "-x VALUE", clustered flags "-abc"),
// repeatable options, groups of alternatives of which at most one is accepted, and a
// generated help text filled to a fixed width. Parsing does no input or output: it
// returns either success or a failure that the caller renders and prints.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantu::support {

// Reads the value of an option (the empty text for a flag) into the caller's state.
// Returns nothing on success, else the reason for refusing the value, which the error
// report puts after "option <the option as written>: ".
using OptionReader = std::function<std::optional<std::string>(const std::string& value)>;

// The usual reason for refusing a value: "cannot parse value `three'".
std::string cannotParseValue(std::string_view value);

struct OptionDeclaration {
  std::string longName{};         // without the leading "--"; never empty
  std::optional<char> shortName{}; // without the leading "-"
  // Present when the option takes a value: the name of the value shown in the help.
  std::optional<std::string> metavariable{};
  std::string help{};
  // The default shown at the end of the help, e.g. "\".\"" gives (default: ".").
  std::optional<std::string> shownDefault{};
  bool repeatable = false;
  // Options with the same group number are alternatives: once one of them has been
  // matched, all of them are closed. A negative number means no group.
  int group = -1;
  // Whether a configuration file may give the option as well as the command line. Such a
  // file may come from someone other than the user, so an option stays on the command line
  // unless its row says otherwise.
  bool mayStandInConfig = false;
  OptionReader read{};
};

struct ParserDescription {
  std::string header;             // first paragraph of the help text
  std::string programDescription;  // shown, indented, beneath the usage line
  std::vector<OptionDeclaration> options;  // in the order of the help text
  int failureExitCode = 1;
  std::size_t width = 80;
};

// One option that the parse accepted: its place in ParserDescription::options, the
// position of the word that named it (for a clustered short flag, the cluster's word) and
// the name as written ("--name" or "-x").
struct OptionMatch {
  std::size_t option;
  std::size_t word;
  std::string written;
  bool operator==(const OptionMatch&) const = default;
};

struct ParseSuccess {};

// A request for the help text, or a parse error. Both are rendered with the name under
// which the program was invoked, which the parser itself does not know.
class ParseFailure {
 public:
  enum class Kind { HelpRequest, Error };

  static ParseFailure helpRequest(const ParserDescription& description);
  // `message` is the error, possibly followed by suggestion lines.
  static ParseFailure error(const ParserDescription& description, std::string message);

  Kind kind() const { return kind_; }
  // 0 for a help request, the description's failure code for an error.
  int exitCode() const { return exitCode_; }
  // The error part of an error report (empty for a help request).
  const std::string& message() const { return message_; }
  // The full text to print (without a final line feed): on standard output when the exit
  // code is 0, else on standard error.
  std::string render(std::string_view programName) const;

 private:
  ParseFailure(Kind kind, int exitCode, std::string message, const ParserDescription& description);

  Kind kind_;
  int exitCode_;
  std::string message_;
  std::string header_;
  std::string programDescription_;
  std::vector<std::string> synopsisAtoms_;
  std::string optionList_;
  std::size_t width_;
};

using ParseOutcome = std::variant<ParseSuccess, ParseFailure>;

// Matches the words against the declarations, calling each option's reader in the order
// of the words. The help option "-h"/"--help" is always recognised and answered at once.
ParseOutcome parseArguments(const ParserDescription& description,
                            const std::vector<std::string>& words);

// The options that parseArguments accepts from the words, in their order, up to the end of
// the words or the first problem (an error or a help request), calling the readers as it
// does.
std::vector<OptionMatch> acceptedOptions(const ParserDescription& description,
                                         const std::vector<std::string>& words);

}  // namespace vantu::support
