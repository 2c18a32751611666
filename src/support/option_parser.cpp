/*
 * Matches the words of a command line against a declared set of options and builds the usage, help
 * and error texts. Matcher moves through the words by index, and a matched option's value goes to
 * its read callback at once, so callbacks of earlier options have already run when a later word
 * fails. A ParseFailure prepares its synopsis pieces and option list on construction; render()
 * lays them out later, when the program name is known. parseArguments and acceptedOptions run the
 * same pass, one returning its outcome and the other its matches.
 */
#include "support/option_parser.hpp"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

#include "support/fatal.hpp"
#include "support/levenshtein.hpp"
#include "support/utf8.hpp"

namespace vantu::support {

namespace {

constexpr std::size_t kOptionIndent = 2;
constexpr std::size_t kHelpColumn = 26;
constexpr std::size_t kSuggestionIndent = 4;
constexpr std::size_t kMaxUsageIndent = 40;
constexpr std::size_t kMaxSuggestionDistance = 2;

// This option is not in description.options, so the option list, the suggestions and both matching
// methods bring it in themselves. The synopsis is built from description.options alone and does
// not show it.
const OptionDeclaration& helpOption() {
  static const OptionDeclaration help{"help", 'h', std::nullopt, "Show this help text",
                                      std::nullopt, false, -1, {}};
  return help;
}

// A run of blanks counts as one separator, and text that is empty or all blanks gives no words.
// Line breaks inside a help text therefore vanish when it is filled again.
std::vector<std::string> splitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      if (!current.empty()) words.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// Greedy filling of `atoms` into lines of at most `width` columns (a longer atom stands
// alone); the first line continues after `firstColumn` columns already written, every
// later line begins with `laterIndent` blanks.
std::string fillAtoms(const std::vector<std::string>& atoms, std::size_t width,
                      std::size_t firstColumn, std::size_t laterIndent) {
  std::string out;
  std::size_t column = firstColumn;
  bool lineHasAtom = false;
  for (const std::string& atom : atoms) {
    // Widths are counted in code points, not bytes, so a two-byte letter takes one column.
    const std::size_t length = codePointCount(atom);
    // The 1 is the blank before the atom. With width 80 and column 76, an atom of 3 still fits
    // (80) and one of 4 starts a new line. Without the lineHasAtom test, an overlong atom at the
    // start of a line would cause a break that leaves an empty line before it.
    if (lineHasAtom && column + 1 + length > width) {
      out += '\n';
      out.append(laterIndent, ' ');
      column = laterIndent;
      lineHasAtom = false;
    }
    if (lineHasAtom) {
      out += ' ';
      ++column;
    }
    out += atom;
    column += length;
    lineHasAtom = true;
  }
  return out;
}

std::string fillParagraph(std::string_view text, std::size_t width, std::size_t indent) {
  return std::string(indent, ' ') + fillAtoms(splitAtBlanks(text), width, indent, indent);
}

std::string namesOf(const OptionDeclaration& option, std::string_view separator) {
  std::string names;
  if (option.shortName) {
    names += '-';
    names += *option.shortName;
    names += separator;
  }
  names += "--" + option.longName;
  if (option.metavariable) names += " " + *option.metavariable;
  return names;
}

std::string optionListEntry(const OptionDeclaration& option, std::size_t width) {
  std::string entry = std::string(kOptionIndent, ' ') + namesOf(option, ",");
  std::string help = option.help;
  if (option.shownDefault) help += " (default: " + *option.shownDefault + ")";
  std::size_t column = codePointCount(entry);
  // At least one blank must separate the names from the help text. An entry of 25 columns gets
  // exactly one; one of 26 puts the help on its own line, with column reset to 0 so that the full
  // indent is written. The test also keeps the unsigned subtraction below from wrapping around.
  if (column + 1 > kHelpColumn) {
    entry += '\n';
    column = 0;
  }
  entry.append(kHelpColumn - column, ' ');
  return entry + fillAtoms(splitAtBlanks(help), width, kHelpColumn, kHelpColumn);
}

std::string optionList(const ParserDescription& description) {
  std::string list = optionListEntry(helpOption(), description.width);
  for (const OptionDeclaration& option : description.options) {
    list += '\n';
    list += optionListEntry(option, description.width);
  }
  return list;
}

// The usage line as unbreakable pieces: "[-t|--test-name NAME]" for a single option; for
// a group of alternatives "[--init", "|", "-v|--version", "|", ..., "--infer MODEL-PATH]".
std::vector<std::string> synopsisAtoms(const ParserDescription& description) {
  std::vector<std::string> atoms;
  std::vector<int> groupsShown;
  const auto& options = description.options;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const int group = options[i].group;
    if (group < 0) {
      atoms.push_back("[" + namesOf(options[i], "|") + "]");
      continue;
    }
    // A group appears once, at the place of its first member, and gathers later members even when
    // they are not adjacent. Options a, b, c with groups 1, -1, 1 give "[a", "|", "c]", "[b]",
    // each with its names written out.
    if (std::find(groupsShown.begin(), groupsShown.end(), group) != groupsShown.end()) continue;
    groupsShown.push_back(group);
    std::vector<std::string> members;
    for (std::size_t j = i; j < options.size(); ++j) {
      if (options[j].group == group) members.push_back(namesOf(options[j], "|"));
    }
    for (std::size_t m = 0; m < members.size(); ++m) {
      if (m > 0) atoms.push_back("|");
      // A group with a single member gets both brackets on the same piece.
      atoms.push_back((m == 0 ? "[" : "") + members[m] + (m + 1 == members.size() ? "]" : ""));
    }
  }
  return atoms;
}

// A word of the command line as a message shows it, control characters written out.
std::string quoted(std::string_view word) { return "`" + showControlCharacters(word) + "'"; }

// The distance counts bytes, unlike the column widths, so one changed non-ASCII letter can cost
// more than one edit.
std::size_t editDistance(std::string_view a, std::string_view b) {
  return levenshtein<char>(std::span<const char>(a.data(), a.size()),
                           std::span<const char>(b.data(), b.size()));
}

// Long option names close to a name that matched none: within a small edit distance,
// or beginning with it (an abbreviation, which is not accepted).
std::vector<std::string> suggestionsFor(const ParserDescription& description,
                                        std::string_view name) {
  std::vector<std::string> suggestions;
  auto consider = [&](const OptionDeclaration& option) {
    const std::string_view candidate = option.longName;
    const bool close = editDistance(name, candidate) <= kMaxSuggestionDistance;
    // "ver" is four edits from "version" and is suggested only as its beginning. The minimum of
    // two bytes keeps a single letter from matching every name that starts with it.
    const bool abbreviation = name.size() >= 2 && candidate.starts_with(name);
    if (close || abbreviation) suggestions.push_back("--" + option.longName);
  };
  consider(helpOption());
  for (const OptionDeclaration& option : description.options) consider(option);
  return suggestions;
}

std::string withSuggestions(std::string message, const std::vector<std::string>& suggestions) {
  if (suggestions.empty()) return message;
  message += suggestions.size() == 1 ? "\n\nDid you mean this?" : "\n\nDid you mean one of these?";
  for (const std::string& suggestion : suggestions) {
    message += '\n';
    message.append(kSuggestionIndent, ' ');
    message += suggestion;
  }
  return message;
}

// One left-to-right pass over the words; the first problem ends it.
class Matcher {
 public:
  Matcher(const ParserDescription& description, const std::vector<std::string>& words)
      : description_(description), words_(words), closed_(description.options.size(), false) {}

  ParseOutcome run() {
    bool onlyArguments = false;
    // The loop header does not advance next_: the body steps past the option word, and accept()
    // may step past a value word as well.
    for (next_ = 0; next_ < words_.size();) {
      currentWord_ = next_;
      const std::string& word = words_[next_++];
      std::optional<ParseFailure> failure;
      // No positional arguments are accepted, and a lone "-" counts as one. After "--" every
      // further word is refused here, even one that looks like an option.
      if (onlyArguments || !word.starts_with("-") || word == "-") {
        failure = error("Invalid argument " + quoted(word));
      } else if (word == "--") {
        onlyArguments = true;
      } else if (word.starts_with("--")) {
        failure = matchLong(word);
      } else {
        failure = matchShortCluster(word);
      }
      if (failure) return *std::move(failure);
    }
    return ParseSuccess{};
  }

  // The options accepted by run(), in order.
  const std::vector<OptionMatch>& matches() const { return matches_; }

 private:
  ParseFailure error(std::string message) const {
    return ParseFailure::error(description_, std::move(message));
  }

  std::optional<std::size_t> findLong(std::string_view name) const {
    for (std::size_t i = 0; i < description_.options.size(); ++i) {
      if (description_.options[i].longName == name) return i;
    }
    return std::nullopt;
  }

  std::optional<std::size_t> findShort(char name) const {
    for (std::size_t i = 0; i < description_.options.size(); ++i) {
      if (description_.options[i].shortName == name) return i;
    }
    return std::nullopt;
  }

  // The word is split at its first "=": "--set=a=b" gives the name "set" and the value "a=b".
  // "--set=" attaches an empty value, which is still a value, so the next word is not consumed.
  std::optional<ParseFailure> matchLong(const std::string& word) {
    const std::string body = word.substr(2);
    const std::size_t equals = body.find('=');
    const std::string name = body.substr(0, equals);
    std::optional<std::string> attached;
    if (equals != std::string::npos) attached = body.substr(equals + 1);

    // "--help=x" is no help request; it goes on to the lookup among the declared options.
    if (name == helpOption().longName && !attached) return ParseFailure::helpRequest(description_);
    const std::optional<std::size_t> index = findLong(name);
    if (!index) {
      return error(withSuggestions("Invalid option " + quoted(word), suggestionsFor(description_, name)));
    }
    const OptionDeclaration& option = description_.options[*index];
    // The name is known here, so the message carries no suggestions: the option was closed by an
    // earlier match, or it takes no value but was given one.
    if (closed_[*index] || (attached && !option.metavariable)) {
      return error("Invalid option " + quoted(word));
    }
    return accept(*index, "--" + name, std::move(attached));
  }

  // Letters are accepted one by one, so those before a bad letter have already taken effect. The
  // first option that takes a value ends the cluster and claims the rest of the word: "-tfoo"
  // gives "foo", and "-t=foo" gives "=foo" with its equals sign.
  std::optional<ParseFailure> matchShortCluster(const std::string& word) {
    for (std::size_t position = 1; position < word.size(); ++position) {
      const char name = word[position];
      if (name == *helpOption().shortName) return ParseFailure::helpRequest(description_);
      const std::optional<std::size_t> index = findShort(name);
      if (!index) {
        std::vector<std::string> suggestions;
        // A word such as "-version" whose first letter is unknown may be a long name written with
        // one hyphen, so the whole text after the hyphen is compared with the long names.
        if (position == 1 && word.size() > 2) suggestions = suggestionsFor(description_, word.substr(1));
        // Only the unmatched rest is shown: if x is unknown in "-vxq", the message names "-xq".
        return error(withSuggestions("Invalid option " + quoted("-" + word.substr(position)), suggestions));
      }
      const std::string written = std::string("-") + name;
      if (closed_[*index]) return error("Invalid option " + quoted(written));
      if (description_.options[*index].metavariable) {
        std::optional<std::string> attached;
        if (position + 1 < word.size()) attached = word.substr(position + 1);
        return accept(*index, written, std::move(attached));
      }
      if (auto failure = accept(*index, written, std::nullopt)) return failure;
    }
    return std::nullopt;
  }

  // Reads the option's value (the attached one, else the next word, whatever it looks
  // like) and closes the option and its alternatives unless it is repeatable.
  std::optional<ParseFailure> accept(std::size_t index, const std::string& written,
                                     std::optional<std::string> attached) {
    const OptionDeclaration& option = description_.options[index];
    std::string value;
    if (option.metavariable) {
      if (attached) {
        value = std::move(*attached);
      } else if (next_ < words_.size()) {
        // Advancing next_ keeps run() from matching the value again as a word of its own.
        value = words_[next_++];
      } else {
        return error("The option " + quoted(written) + " expects an argument.");
      }
    }
    // An option without a metavariable has its callback called with an empty string. The callback
    // returns a refusal text, or nothing to accept.
    if (option.read) {
      if (std::optional<std::string> refusal = option.read(value)) {
        return error("option " + written + ": " + *refusal);
      }
    }
    close(index);
    // currentWord_ is the word holding the option, not its value, which next_ may already have
    // passed. Options from one cluster share the same index.
    matches_.push_back({index, currentWord_, written});
    return std::nullopt;
  }

  // With a and b in one group, "--a" makes both a second "--a" and a later "--b" invalid. A
  // repeatable option returns before the group is looked at, so it leaves its alternatives open,
  // yet a non-repeatable member closes repeatable ones too.
  void close(std::size_t index) {
    const OptionDeclaration& option = description_.options[index];
    if (option.repeatable) return;
    closed_[index] = true;
    if (option.group < 0) return;
    for (std::size_t i = 0; i < description_.options.size(); ++i) {
      if (description_.options[i].group == option.group) closed_[i] = true;
    }
  }

  // Both are references, so the caller's description and words must outlive the Matcher.
  const ParserDescription& description_;
  const std::vector<std::string>& words_;
  // Parallel to description_.options: the same index addresses an option and its closed flag.
  std::vector<bool> closed_;
  std::vector<OptionMatch> matches_;
  // Index of the first word not yet consumed, either as an option or as a value.
  std::size_t next_ = 0;
  std::size_t currentWord_ = 0;  // the word being matched
};

}  // namespace

std::string cannotParseValue(std::string_view value) { return "cannot parse value " + quoted(value); }

ParseFailure::ParseFailure(Kind kind, int exitCode, std::string message,
                           const ParserDescription& description)
    : kind_(kind),
      exitCode_(exitCode),
      message_(std::move(message)),
      header_(description.header),
      programDescription_(description.programDescription),
      synopsisAtoms_(synopsisAtoms(description)),
      optionList_(kind == Kind::HelpRequest ? optionList(description) : std::string()),
      width_(description.width) {}

// Asking for help travels the same path as a failure and ends the pass, but carries exit code 0
// and no message.
ParseFailure ParseFailure::helpRequest(const ParserDescription& description) {
  return ParseFailure(Kind::HelpRequest, 0, std::string(), description);
}

ParseFailure ParseFailure::error(const ParserDescription& description, std::string message) {
  return ParseFailure(Kind::Error, description.failureExitCode, std::move(message), description);
}

std::string ParseFailure::render(std::string_view programName) const {
  const std::string usagePrefix = "Usage: " + std::string(programName);
  // The 1 is the blank after the program name: "Usage: prog" has 11 columns, so the first piece
  // starts after 12.
  const std::size_t prefixColumns = codePointCount(usagePrefix) + 1;
  // Later usage lines align under the first piece, unless a long program name would push them past
  // column 40; then they use the small option indent.
  const std::size_t laterIndent = prefixColumns <= kMaxUsageIndent ? prefixColumns : kOptionIndent;
  std::string usage = usagePrefix;
  if (!synopsisAtoms_.empty()) usage += " " + fillAtoms(synopsisAtoms_, width_, prefixColumns, laterIndent);
  const std::string usageAndDescription =
      usage + "\n\n" + fillParagraph(programDescription_, width_, kOptionIndent);

  switch (kind_) {
    case Kind::HelpRequest:
      return fillParagraph(header_, width_, 0) + "\n\n" + usageAndDescription +
             "\n\nAvailable options:\n" + optionList_;
    case Kind::Error:
      return message_ + "\n\n" + usageAndDescription;
  }
  fatal("unknown kind of parse failure");
}

ParseOutcome parseArguments(const ParserDescription& description,
                            const std::vector<std::string>& words) {
  return Matcher(description, words).run();
}

// This is a full pass of its own, so the read callbacks run again if parseArguments has already
// seen the same words. The outcome is dropped, and after a problem the result holds the options
// before it.
std::vector<OptionMatch> acceptedOptions(const ParserDescription& description,
                                         const std::vector<std::string>& words) {
  Matcher matcher(description, words);
  matcher.run();
  return matcher.matches();
}

}  // namespace vantu::support
