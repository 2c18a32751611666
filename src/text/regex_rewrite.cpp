/*
 * Replaces the matches of a compiled pattern in one pass over the input, and supplies a few
 * ready-made replacements and white-space rules. rewriteAll alternates between copying the text
 * before a match and letting the rule's replacement append its own, with separate positions for
 * searching and copying.
 */
#include "text/regex_rewrite.hpp"

// pcre2.h needs the width defined before it is included; 8 fits UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

#include "support/utf8.hpp"

namespace vantu {

namespace {

// After an empty match, the next search must find a non-empty match right there.
constexpr std::uint32_t kNonEmptyHere = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;

// The texts of groups 1..n of `match`, n being the highest group that took part.
void collectGroups(const support::RegexMatch& match, std::string_view text,
                   std::vector<std::string_view>& groups) {
  groups.clear();
  std::size_t highest = 0;
  // For "(a)|(b)|(c)" matching "b" the highest is 2, giving "" and "b" with no entry for the third
  // group.
  for (std::size_t i = 1; i < match.groups.size(); ++i) {
    if (match.groups[i]) highest = i;
  }
  for (std::size_t i = 1; i <= highest; ++i) groups.push_back(match.group(text, i));
}

}  // namespace

CompiledPattern compilePattern(std::string_view pattern) {
  return support::Regex::compile(pattern, support::Regex::Mode::Utf, /*jit=*/true);
}

std::string rewriteAll(const RewriteRule& rule, std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::vector<std::string_view> groups;
  support::RegexMatch match;
  support::RegexBudget budget;
  std::size_t copiedUpTo = 0;
  std::size_t position = 0;
  std::uint32_t options = 0;
  while (position < text.size()) {
    if (!rule.pattern.searchInto(text, position, options, match, budget)) {
      // A failed ordinary search means no match is left ahead; a failed retry rules out this
      // position only.
      if (options == 0) break;
      // Nothing but the empty match here: step over one character.
      support::decodeUtf8At(text, position);
      // copiedUpTo stays behind, so the skipped character is copied before the next match or at
      // the end. With "x*" replaced by "-", "ab" becomes "-a-b".
      options = 0;
      continue;
    }
    out.append(text, copiedUpTo, match.begin() - copiedUpTo);
    std::visit(
        [&](const auto& replacement) {
          using Kind = std::decay_t<decltype(replacement)>;
          if constexpr (std::is_same_v<Kind, WholeMatch>) {
            replacement.replace(match.group(text, 0), out);
          } else {
            // A further alternative in Replacement stops compilation here until it is handled.
            static_assert(std::is_same_v<Kind, CaptureGroups>);
            collectGroups(match, text, groups);
            replacement.replace(groups, out);
          }
        },
        rule.replacement);
    copiedUpTo = position = match.end();
    options = match.begin() == match.end() ? kNonEmptyHere : 0;
  }
  out.append(text, copiedUpTo);
  return out;
}

void oneSpace(std::string_view, std::string& out) { out.push_back(' '); }

void padWithSpaces(std::string_view match, std::string& out) {
  out.push_back(' ');
  out.append(match);
  out.push_back(' ');
}

const RewriteRule& collapseSpaceRuns() {
  // Compiled on the first call; C++ makes this initialization run once even when threads race to
  // it.
  static const RewriteRule rule{compilePattern("\\s+"), WholeMatch{oneSpace}};
  return rule;
}

const RewriteRule& collapseMultiSpaceRuns() {
  static const RewriteRule rule{compilePattern("\\s{2,}"), WholeMatch{oneSpace}};
  return rule;
}

}  // namespace vantu
