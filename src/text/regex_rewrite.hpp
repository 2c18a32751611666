#pragma once

// Rewriting a text with a regular expression: every match of a pattern, found from left
// to right, is replaced, and the search goes on right after the match. The tokenizers
// and the reading of output-file names are built from such rules.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "support/regex.hpp"

namespace vantu {

// A pattern compiled in UTF-8 mode without UCP (ASCII \d \w \s, Unicode \p{..}), with
// JIT. Rules hold their patterns in function-local statics, so each is compiled once.
using CompiledPattern = support::Regex;

// Throws support::RegexCompileError with PCRE2's message for a pattern that does not
// compile; for the constant patterns of the rules that is a programming error.
CompiledPattern compilePattern(std::string_view pattern);

// Replacements append their text to `out` rather than returning it, so that rewriting a
// long line builds one string instead of one per match.

// Given the whole match.
struct WholeMatch {
  std::function<void(std::string_view match, std::string& out)> replace;
};

// Given the texts of groups 1..n, n being the highest group that took part in the match;
// a lower group that took no part is the empty text.
struct CaptureGroups {
  std::function<void(std::span<const std::string_view> groups, std::string& out)> replace;
};

using Replacement = std::variant<WholeMatch, CaptureGroups>;

struct RewriteRule {
  CompiledPattern pattern;
  Replacement replacement;
};

// The text with every match of the rule replaced, matches taken from left to right
// without overlap, each search starting right after the previous match; a replacement is
// never searched again. An empty match is replaced too and the search then retries at
// the same place for a non-empty match, else moves on by one character, so it always
// ends. The pattern is run on the input text, which gives the same result as running it
// on the partly rewritten text as long as it does not look behind its match.
//
// Invalid UTF-8 in `text` is never matched by a character class and is copied as it is.
// Throws support::RegexLimitExceeded when a search cannot be completed (such as one that
// exceeds the match limit): a half-rewritten text is never returned.
std::string rewriteAll(const RewriteRule& rule, std::string_view text);

// Writes one space, whatever was matched.
void oneSpace(std::string_view match, std::string& out);
// Writes one space, the match and one space.
void padWithSpaces(std::string_view match, std::string& out);

// "\s+" -> one space: every run of TAB, LF, VT, FF, CR or SPACE becomes one space.
const RewriteRule& collapseSpaceRuns();
// "\s{2,}" -> one space: runs of two or more such characters; a lone one stays.
const RewriteRule& collapseMultiSpaceRuns();

}  // namespace vantu
