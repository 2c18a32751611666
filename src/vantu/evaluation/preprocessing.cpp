#include "vantu/evaluation/preprocessing.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "support/fatal.hpp"
#include "support/line_stream.hpp"
#include "support/number_text.hpp"
#include "support/regex.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace vantu {

namespace {

using support::Regex;
using support::RegexMatch;

// After an empty match the search is retried at the same place for a non-empty match
// only; when that fails the search moves on by one character.
constexpr std::uint32_t kRetryNonEmptyHere = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;

// The byte after the character that starts at `position` (one byte for a bad byte).
std::size_t nextCharacter(std::string_view bytes, std::size_t position) {
  support::decodeUtf8At(bytes, position);
  return position;
}

// The greatest end among the whole match and its groups.
std::size_t furthestEnd(const RegexMatch& match) {
  std::size_t end = match.end();
  for (const auto& group : match.groups) {
    if (group) end = std::max(end, group->second);
  }
  return end;
}

// The text of a substitution as it is being rewritten: the bytes before the scan
// position (the result so far, replacements included) and the rest of the original
// bytes. A search must see both, since lookbehinds and "\b" look at the replaced bytes
// before the position; it is given the rest with, in front of it, more of the result's
// end than the expression can look back at (so the start of that window is never seen,
// and "^" or "\A" can match only where the whole result is shown). Every step costs only
// what it adds: a substitution is linear in the size of its result.
class RewrittenText {
 public:
  // The window: the longest lookbehind, in UTF-8 bytes, and two characters more for "^"
  // after a CR LF line end.
  RewrittenText(const Regex& regex, std::string_view text)
      : regex_(regex), window_(4 * (regex.maxLookbehind() + 2)), restBegin_(window_) {
    buffer_.reserve(window_ + text.size());
    buffer_.assign(window_, '\0');
    buffer_.append(text);
    result_.reserve(text.size());
  }

  bool restEmpty() const { return restBegin_ == buffer_.size(); }

  // Searches from the scan position; subject() is what the match's offsets refer to.
  bool search(const Regex& regex, std::uint32_t options, RegexMatch& match) {
    shown_ = std::min(window_, result_.size());
    result_.copy(buffer_.data() + restBegin_ - shown_, shown_, result_.size() - shown_);
    return regex.searchInto(subject(), shown_, options, match, budget_);
  }
  std::string_view subject() const { return std::string_view(buffer_).substr(restBegin_ - shown_); }

  // The bytes up to the match's start pass to the result, then the replacement; the
  // rest then begins after the match. A result longer than a line may be is refused
  // (RegexLimitExceeded), so that chained substitutions cannot take all the memory.
  void replace(const RegexMatch& match, std::string_view replacement) {
    if (match.begin() < shown_) support::fatal("a match starts before the scan position");
    if (result_.size() + (match.begin() - shown_) + replacement.size() > support::kMaxLineLength) {
      throw support::RegexLimitExceeded::resultTooLong(regex_.pattern(), support::kMaxLineLengthText);
    }
    result_.append(subject().substr(shown_, match.begin() - shown_));
    result_.append(replacement);
    restBegin_ += match.end() - shown_;
  }
  // The next character of the rest passes to the result unchanged.
  void stepOverCharacter() {
    const std::size_t position = nextCharacter(subject(), shown_);
    result_.append(subject().substr(shown_, position - shown_));
    restBegin_ += position - shown_;
  }

  bool atScanPosition(const RegexMatch& match) const { return match.begin() == shown_; }

  std::string finish() && {
    result_.append(buffer_, restBegin_);
    return std::move(result_);
  }

 private:
  const Regex& regex_;
  std::size_t window_;  // the most bytes of the result shown before the rest
  std::string buffer_;  // room for the window, then the original text
  std::size_t restBegin_;
  std::size_t shown_ = 0;  // bytes of the result shown at the last search
  std::string result_;
  support::RegexBudget budget_;
};

// The rewriting loop of substitution: every match found at or after the scan position
// is replaced by `replacementFor(match, subject)`, and the scan goes on right after the
// inserted bytes, in the modified bytes.
template <typename ReplacementFor>
std::string rewriteMatches(const Regex& regex, std::string_view text, ReplacementFor replacementFor) {
  RewrittenText rewritten(regex, text);
  RegexMatch match;
  std::uint32_t options = 0;
  while (!rewritten.restEmpty()) {
    if (!rewritten.search(regex, options, match)) {
      if (options == 0) break;
      options = 0;
      rewritten.stepOverCharacter();
      continue;
    }
    const std::size_t length = match.end() - match.begin();
    const std::string replacement = replacementFor(match, rewritten.subject());
    // An empty match at the scan position replaced by nothing: the rest stays as it is.
    if (length == 0 && replacement.empty() && rewritten.atScanPosition(match)) break;
    rewritten.replace(match, replacement);
    options = length == 0 ? kRetryNonEmptyHere : 0;
  }
  return std::move(rewritten).finish();
}

std::string joinedWords(const std::vector<std::string_view>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  return out;
}

// Code-point order: for UTF-8 this is the order of the unsigned bytes.
std::string sortedWords(std::string_view text) {
  std::vector<std::string_view> words = support::splitWords(text);
  std::sort(words.begin(), words.end());
  return joinedWords(words);
}

std::string matchingWords(const CompiledRegex& expression, std::string_view text) {
  std::vector<std::string_view> kept;
  support::RegexBudget budget;
  RegexMatch match;
  for (std::string_view word : support::splitWords(text)) {
    if (expression.regex().searchInto(word, 0, 0, match, budget)) kept.push_back(word);
  }
  return joinedWords(kept);
}

// The group number that a reference "\N" names, or nothing when it lies beyond any count
// of captured texts.
std::optional<std::uint64_t> referencedGroup(std::string_view reference) {
  const std::string_view digits = reference.substr(reference.empty() || reference.front() != '\\' ? 0 : 1);
  return support::digitsValue(digits, 999'999'999'999'999'999);
}

// A replacement cut once into literal bytes and references ("\" and one or more ASCII
// digits, the digits taken as far as they go), so that every match of a substitution
// only fills in its captured texts. A reference to a group beyond reach is dropped, as
// it always expands to nothing.
struct ReplacementPiece {
  std::string literal;
  std::optional<std::uint64_t> group;  // set for a reference
};

std::vector<ReplacementPiece> replacementPieces(std::string_view replacement) {
  constexpr std::string_view kDigits = "0123456789";
  std::vector<ReplacementPiece> pieces;
  std::size_t literalStart = 0;
  std::size_t position = 0;
  while ((position = replacement.find('\\', position)) != std::string_view::npos) {
    const std::size_t end = std::min(replacement.find_first_not_of(kDigits, position + 1), replacement.size());
    if (end == position + 1) {  // a backslash without digits is literal
      ++position;
      continue;
    }
    if (position > literalStart) {
      pieces.push_back({std::string(replacement.substr(literalStart, position - literalStart)), std::nullopt});
    }
    if (const std::optional<std::uint64_t> group = referencedGroup(replacement.substr(position, end - position))) {
      pieces.push_back({std::string(), group});
    }
    position = literalStart = end;
  }
  if (literalStart < replacement.size()) pieces.push_back({std::string(replacement.substr(literalStart)), std::nullopt});
  return pieces;
}

// The pieces with every reference to group N replaced by groupText(N).
template <typename GroupText>
std::string filledIn(const std::vector<ReplacementPiece>& pieces, GroupText groupText) {
  std::string out;
  for (const ReplacementPiece& piece : pieces) {
    if (piece.group) {
      out += groupText(*piece.group);
    } else {
      out += piece.literal;
    }
  }
  return out;
}

}  // namespace

void appendAllMatches(const support::Regex& regex, std::string_view text, std::string& out) {
  RegexMatch match;
  support::RegexBudget budget;
  std::size_t position = 0;
  std::uint32_t options = 0;
  while (true) {
    if (!regex.searchInto(text, position, options, match, budget)) {
      if (options == 0 || position >= text.size()) break;
      options = 0;
      position = nextCharacter(text, position);
      continue;
    }
    const std::string_view matched = match.group(text, 0);
    if (support::isValidUtf8(matched)) out += matched;
    else out += support::sanitizeUtf8(matched);
    const std::size_t next = furthestEnd(match);
    const bool stuck = next == match.begin();  // an empty match that nothing reaches past
    position = next;
    options = stuck ? kRetryNonEmptyHere : 0;
  }
}

std::string applySubstitution(const CompiledRegex& expression, std::string_view replacement, std::string_view text) {
  const std::vector<ReplacementPiece> pieces = replacementPieces(replacement);
  const std::string rewritten =
      rewriteMatches(expression.regex(), text, [&pieces](const RegexMatch& match, std::string_view bytes) {
        // Each referenced group is decoded on its own; one that took part in nothing, or
        // that the expression does not have, gives nothing.
        return filledIn(pieces, [&](std::uint64_t group) {
          return group < match.groups.size()
                     ? support::sanitizeUtf8(match.group(bytes, static_cast<std::size_t>(group)))
                     : std::string();
        });
      });
  return support::sanitizeUtf8(rewritten);
}

std::string applyPreprocessingOperation(const PreprocessingOperation& operation, std::string text) {
  struct Apply {
    std::string& text;
    std::string operator()(const RegexpMatch& op) const {
      std::string collected;
      appendAllMatches(op.expression.regex(), text, collected);
      return collected;
    }
    std::string operator()(const RegexpTokenMatch& op) const { return matchingWords(op.expression, text); }
    std::string operator()(const LowerCasing&) const { return support::lowerCase(text); }
    std::string operator()(const UpperCasing&) const { return support::upperCase(text); }
    std::string operator()(const CaseFolding&) const { return support::foldCase(text); }
    std::string operator()(const Sorting&) const { return sortedWords(text); }
    std::string operator()(const SetName&) const { return std::move(text); }
    std::string operator()(const SetPriority&) const { return std::move(text); }
    std::string operator()(const RegexpSubstition& op) const {
      return applySubstitution(op.expression, op.replacement, text);
    }
    std::string operator()(const FeatureFilter&) const { return std::move(text); }
  };
  return std::visit(Apply{text}, operation);
}

std::string applyOperations(const std::vector<PreprocessingOperation>& operations, std::string_view text) {
  std::string current(text);
  for (const PreprocessingOperation& operation : operations) {
    current = applyPreprocessingOperation(operation, std::move(current));
  }
  return current;
}

std::string applyEvaluationScheme(const EvaluationScheme& scheme, std::string_view text) {
  return applyOperations(scheme.operations(), text);
}

namespace {

// Whether the operation can change a text (a name, a priority or a feature filter cannot).
bool changesTexts(const PreprocessingOperation& operation) {
  return !std::holds_alternative<SetName>(operation) && !std::holds_alternative<SetPriority>(operation) &&
         !std::holds_alternative<FeatureFilter>(operation);
}

}  // namespace

DataSource applySchemeToDataSource(const EvaluationScheme& scheme, const DataSource& dataSource) {
  DataSource result = dataSource;
  ChallengeDataSource& challenge = result.dataSourceChallengeData;
  // A scheme without operations that change texts adds no step: that would copy every
  // line read.
  if (std::any_of(scheme.operations().begin(), scheme.operations().end(), changesTexts)) {
    challenge.challengeDataSourcePreprocess = challenge.challengeDataSourcePreprocess.after(
        [scheme](std::string_view text, std::string& out) { out = applyEvaluationScheme(scheme, text); });
  }
  challenge.challengeDataSourceFilter = filterForScheme(challenge.challengeDataSourceInHeader, scheme);
  return result;
}

}  // namespace vantu
