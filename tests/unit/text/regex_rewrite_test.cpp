#include "text/regex_rewrite.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace vantu {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

void expectRewrites(const RewriteRule& rule, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(rewriteAll(rule, c.input), c.expected) << "input: \"" << c.input << "\"";
  }
}

RewriteRule replaceWith(const char* pattern, std::string replacement) {
  return RewriteRule{compilePattern(pattern),
                     WholeMatch{[replacement](std::string_view, std::string& out) { out += replacement; }}};
}

RewriteRule padEach(const char* pattern) { return RewriteRule{compilePattern(pattern), WholeMatch{padWithSpaces}}; }

// Writes the groups it receives as [g1|g2|...], to show what a rule is given.
RewriteRule showGroups(const char* pattern) {
  return RewriteRule{compilePattern(pattern),
                     CaptureGroups{[](std::span<const std::string_view> groups, std::string& out) {
                       out += '[';
                       for (std::size_t i = 0; i < groups.size(); ++i) {
                         if (i > 0) out += '|';
                         out += groups[i];
                       }
                       out += ']';
                     }}};
}

TEST(RewriteAll, CollapseMultiSpaceRunsTouchesOnlyRunsOfTwoAsciiSpaces) {
  expectRewrites(collapseMultiSpaceRuns(), {
                                               {"", ""},
                                               {"ab", "ab"},
                                               {"a  b", "a b"},
                                               {"a   b  c", "a b c"},
                                               {"a\tb", "a\tb"},
                                               {"a \t\nb", "a b"},
                                               {"a\u00A0\u00A0b", "a\u00A0\u00A0b"},
                                           });
}

TEST(RewriteAll, CollapseSpaceRunsUsesTheSixAsciiSpacesOnly) {
  expectRewrites(collapseSpaceRuns(), {
                                          {"a\tb", "a b"},
                                          {"a\r\nb", "a b"},
                                          {"a\v\fb", "a b"},
                                          {"  a  ", " a "},
                                          {"a\u3000b", "a\u3000b"},
                                          {"a\u2028b", "a\u2028b"},
                                      });
}

TEST(RewriteAll, SearchResumesAfterTheMatchAndNeverRescansReplacements) {
  // Two one-character matches side by side are padded separately.
  expectRewrites(padEach("[xy]"), {{"xy", " x  y "}});
  // The second character of a two-character match cannot start the next match.
  const RewriteRule periodAfterNonDigit{
      compilePattern(R"re(([^0-9])([\.,]))re"),
      CaptureGroups{[](std::span<const std::string_view> g, std::string& out) {
        out.append(g[0]).append(" ").append(g[1]).append(" ");
      }}};
  expectRewrites(periodAfterNonDigit, {{"a..", "a . ."}, {"...", ". . ."}, {"end.", "end . "}, {"a.,5", "a . ,5"}});
  // A replacement that contains the pattern is not searched again.
  expectRewrites(replaceWith("a", "aa"), {{"aaa", "aaaaaa"}});
  // Longer and shorter replacements do not shift the later matches.
  expectRewrites(replaceWith("ab", ""), {{"abab c ab", " c "}});
  expectRewrites(replaceWith("b", "XYZ"), {{"abcb", "aXYZcXYZ"}});
}

TEST(RewriteAll, CaptureGroupsReceiveGroupsUpToTheHighestThatTookPart) {
  expectRewrites(showGroups("(a)?(b)"), {{"b", "[|b]"}, {"ab", "[a|b]"}});
  expectRewrites(showGroups("(a)|(b)"), {{"a", "[a]"}, {"b", "[|b]"}});
  expectRewrites(showGroups("x(y)?"), {{"x", "[]"}, {"xy", "[y]"}});
}

TEST(RewriteAll, EscapeClassesAreAsciiWhilePropertiesAreUnicode) {
  expectRewrites(padEach(R"re(\d)re"), {{"1\u0663", " 1 \u0663"}});
  expectRewrites(padEach("[0-9]"), {{"\u0663", "\u0663"}});
  expectRewrites(padEach(R"re(\w+)re"), {{"caf\u00E9", " caf \u00E9"}});
  expectRewrites(padEach(R"re(\p{P})re"), {{"a\u3002", "a \u3002 "}});
  expectRewrites(padEach(R"re(\p{S})re"), {{"5\u20AC", "5 \u20AC "}});
  // A class matches one whole code point, four bytes included.
  expectRewrites(padEach(R"re([^a])re"), {{"a\U0001F600", "a \U0001F600 "}});
}

TEST(RewriteAll, EmptyMatchesAlwaysEnd) {
  // After an empty match the search retries the same place for a non-empty match, else
  // steps over one whole character; nothing is matched at the very end of the text.
  expectRewrites(replaceWith("x*", "-"), {
                                              {"", ""},
                                              {"abc", "-a-b-c"},
                                              {"axxb", "-a--b"},
                                              {"\u00E9\U0001F600", "-\u00E9-\U0001F600"},
                                          });
  expectRewrites(replaceWith("x*", ""), {{"axxb", "ab"}});
  expectRewrites(replaceWith("(?=b)", "|"), {{"abab", "a|ba|b"}});
}

TEST(RewriteAll, InvalidUtf8IsCopiedWithoutFailing) {
  expectRewrites(collapseSpaceRuns(), {{"\xFF  a\xC3", "\xFF a\xC3"}});
  expectRewrites(replaceWith("x*", "-"), {{"\xFF" "a", "-\xFF-a"}});
}

TEST(RewriteAll, AnEngineErrorDuringTheSearchIsRaised) {
  // Nested quantifiers on a long run that cannot match exceed PCRE2's match limit.
  const RewriteRule catastrophic = replaceWith("(a+)+$", "-");
  const std::string text = "x " + std::string(40, 'a') + "b";
  EXPECT_THROW(rewriteAll(catastrophic, text), support::RegexLimitExceeded);
}

TEST(CompilePattern, ReportsTheEnginesMessage) {
  try {
    compilePattern("([a-");
    FAIL() << "an unterminated class compiled";
  } catch (const support::RegexCompileError& error) {
    EXPECT_NE(std::string(error.what()), "");
  }
}

}  // namespace
}  // namespace vantu
