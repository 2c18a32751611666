/*
 * Checks the Regex wrapper over PCRE2: match offsets, reuse of match objects, compile errors, and
 * the limits that stop runaway searches. The RegexTest fixture passes its bool parameter to
 * Regex::compile as the JIT switch, and the two instantiations at the end run every test once with
 * the interpreter and once with JIT. A difference between the engines is accepted only where a
 * test asks for the parameter itself.
 */
#include "support/regex.hpp"

// Has to come before pcre2.h, which needs the width to choose its function and type names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <string>

namespace vantu::support {
namespace {

using Range = std::optional<std::pair<std::size_t, std::size_t>>;
using Groups = std::vector<Range>;
using Mode = Regex::Mode;

// A half-open range of byte offsets: at(1, 3) covers bytes 1 and 2.
Range at(std::size_t begin, std::size_t end) { return std::make_pair(begin, end); }

// Every behaviour holds with and without JIT.
class RegexTest : public ::testing::TestWithParam<bool> {
 protected:
  Regex compile(std::string_view pattern, Mode mode = Mode::Bytes) {
    return Regex::compile(pattern, mode, GetParam());
  }
};

// The first entry of `groups` is the whole match and the captures follow in order, with nullopt
// for a group that took no part.
struct SearchCase {
  const char* name;
  std::string pattern;
  Mode mode;
  std::string subject;
  std::size_t start;
  std::uint32_t options;
  std::optional<Groups> groups;  // nullopt: no match
};

TEST_P(RegexTest, Searches) {
  // The options for trying again at the place of an empty match: stay at that offset and refuse
  // another empty one. "x*" on "ab" then fails, while "a*" on "aab" still gives bytes 0 to 2.
  // Without them a loop over all matches would find the same empty match again.
  constexpr std::uint32_t kStepOverEmpty = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
  const SearchCase cases[] = {
      {"whole match", "b+", Mode::Bytes, "abbc", 0, 0, Groups{at(1, 3)}},
      {"no match", "x", Mode::Bytes, "abc", 0, 0, std::nullopt},
      {"groups", "([a-z]+)=([a-z]+)", Mode::Bytes, "x=y z=w", 0, 0,
       Groups{at(0, 3), at(0, 1), at(2, 3)}},
      {"unset group below the highest set", "(a)|(b)", Mode::Bytes, "b", 0, 0,
       Groups{at(0, 1), std::nullopt, at(0, 1)}},
      {"groups above the highest set are unset", "(a)(x)?(y)?", Mode::Bytes, "a", 0, 0,
       Groups{at(0, 1), at(0, 1), std::nullopt, std::nullopt}},
      {"empty group is set", "a()", Mode::Bytes, "a", 0, 0, Groups{at(0, 1), at(1, 1)}},
      {"group in a lookahead ends after the match", "a(?=(bc))", Mode::Bytes, "abc", 0, 0,
       Groups{at(0, 1), at(1, 3)}},
      {"search from an offset", "a", Mode::Bytes, "aba", 1, 0, Groups{at(2, 3)}},
      {"lookbehind sees bytes before the offset", "(?<=a)b", Mode::Bytes, "ab", 1, 0,
       Groups{at(1, 2)}},
      {"caret only at byte 0", "^a", Mode::Bytes, "aa", 1, 0, std::nullopt},
      {"dollar at the end", "$", Mode::Bytes, "ab", 0, 0, Groups{at(2, 2)}},
      {"empty subject", "^$", Mode::Bytes, "", 0, 0, Groups{at(0, 0)}},
      {"offset at the end", "$", Mode::Bytes, "ab", 2, 0, Groups{at(2, 2)}},
      {"offset past the end", "", Mode::Bytes, "ab", 3, 0, std::nullopt},
      {"step over an empty match", "x*", Mode::Bytes, "ab", 0, kStepOverEmpty, std::nullopt},
      {"step over keeps a non-empty match", "a*", Mode::Bytes, "aab", 0, kStepOverEmpty,
       Groups{at(0, 2)}},
      {"step over is anchored", "b", Mode::Bytes, "ab", 0, kStepOverEmpty, std::nullopt},
      {"bytes: dot matches one byte", ".", Mode::Bytes, "\u0105", 0, 0, Groups{at(0, 1)}},
      {"bytes: a quantifier binds to the last byte", "\u0105+", Mode::Bytes, "a\u0105\u0105", 0,
       0, Groups{at(1, 3)}},
      {"utf: dot matches one code point", ".", Mode::Utf, "\u0105", 0, 0, Groups{at(0, 2)}},
      {"utf: \\w is ascii only", "\\w", Mode::Utf, "\u00E9a", 0, 0, Groups{at(2, 3)}},
      {"utf: \\s is ascii only", "\\s", Mode::Utf, "\u00A0 ", 0, 0, Groups{at(2, 3)}},
      {"utf: property classes", "\\p{P}+", Mode::Utf, "a\u00BF!b", 0, 0, Groups{at(1, 4)}},
      {"utf: ranges compare code points", "[\u00E0-\u00FF]", Mode::Utf, "a\u00E9", 0, 0,
       Groups{at(1, 3)}},
      {"utf: invalid subject bytes are skipped", "b", Mode::Utf, "\xFF\xC3" "b", 0, 0,
       Groups{at(2, 3)}},
      {"utf: invalid subject bytes match nothing", ".", Mode::Utf, "\xFF\xE2\x82", 0, 0,
       std::nullopt},
      {"utf: offset inside a character", "\\x{20AC}|\\x82", Mode::Utf, "\u20AC\u20AC", 1, 0,
       Groups{at(3, 6)}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Regex regex = compile(c.pattern, c.mode);
    const std::optional<RegexMatch> match = regex.search(c.subject, c.start, c.options);
    // Ends the test at a mismatch, since the comparison below dereferences both sides.
    ASSERT_EQ(match.has_value(), c.groups.has_value());
    if (match) {
      EXPECT_EQ(match->groups, *c.groups);
    }
  }
}

TEST_P(RegexTest, GroupTextsAndAccessors) {
  const Regex regex = compile("(a)|(b)(c)?");
  EXPECT_EQ(regex.pattern(), "(a)|(b)(c)?");
  EXPECT_EQ(regex.mode(), Mode::Bytes);
  EXPECT_EQ(regex.captureCount(), 3u);
  const std::string subject = "xb";
  const std::optional<RegexMatch> match = regex.search(subject);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->begin(), 1u);
  EXPECT_EQ(match->end(), 2u);
  EXPECT_EQ(match->group(subject, 0), "b");
  // Group 1 belongs to the alternative not taken, group 3 is optional and absent, and group 9 does
  // not exist; all three read as empty text.
  EXPECT_EQ(match->group(subject, 1), "");
  EXPECT_EQ(match->group(subject, 2), "b");
  EXPECT_EQ(match->group(subject, 3), "");
  EXPECT_EQ(match->group(subject, 9), "");
}

TEST_P(RegexTest, MatchDataReuseKeepsEarlierResults) {
  const Regex regex = compile("[0-9]+");
  const Regex copy = regex;  // shares the compiled code and the match data
  const std::optional<RegexMatch> first = regex.search("ab12");
  const std::optional<RegexMatch> second = copy.search("345");
  ASSERT_TRUE(first && second);
  // Compared only after the second search has run: a result that pointed into the shared match
  // data would now show 0 to 3.
  EXPECT_EQ(first->groups, Groups{at(2, 4)});
  EXPECT_EQ(second->groups, Groups{at(0, 3)});
}

TEST_P(RegexTest, SearchIntoReusesTheMatchAndClearsUnsetGroups) {
  const Regex regex = compile("(a)|(b)");
  RegexMatch match;
  ASSERT_TRUE(regex.searchInto("xa", 0, 0, match));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(match.groups, (Groups{at(1, 2), at(1, 2), std::nullopt}));
  // The first search set group 1 to 1 to 2; that range must not survive into this match, which
  // takes the other alternative.
  ASSERT_TRUE(regex.searchInto("b", 0, 0, match));
  EXPECT_EQ(match.groups, (Groups{at(0, 1), std::nullopt, at(0, 1)}));
  EXPECT_FALSE(regex.searchInto("c", 0, 0, match));
}

TEST_P(RegexTest, LineFeedNewlineLeavesCarriageReturnsOrdinary) {
  const Regex regex = Regex::compile("a.$", Mode::Bytes, GetParam(), Regex::Newline::Lf);
  // The dot takes the carriage return, and "$" matches before the final line feed, so the match is
  // bytes 0 to 2.
  EXPECT_EQ(regex.search("a\r\n")->groups, Groups{at(0, 2)});
  // Here the dot would have to take a line feed, which it never does by default.
  EXPECT_FALSE(regex.search("a\n\n"));
}

struct CompileErrorCase {
  std::string pattern;
  Mode mode;
  std::string message;
  std::size_t offset;
};

// The offset tells how far into the pattern PCRE2 had come: 3 for "(ab", its very end, and 1 for
// the stray parenthesis in "a)".
TEST_P(RegexTest, CompileErrorsCarryThePcre2MessageAndOffset) {
  const CompileErrorCase cases[] = {
      {"(ab", Mode::Bytes, "missing closing parenthesis", 3},
      {"a)", Mode::Bytes, "unmatched closing parenthesis", 1},
      {"[z-a]", Mode::Bytes, "range out of order in character class", 3},
      {"\xFF", Mode::Utf, "UTF-8 error: illegal byte (0xfe or 0xff)", 0},
  };
  for (const CompileErrorCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    try {
      compile(c.pattern, c.mode);
      ADD_FAILURE() << "compiled";
    } catch (const RegexCompileError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      EXPECT_EQ(error.offset(), c.offset);
    }
  }
}

TEST_P(RegexTest, AnExceededMatchLimitIsReportedWithThePattern) {
  // Nested quantifiers that fail at the end backtrack until the match limit stops them.
  const Regex regex = compile("(a+)+$");
  try {
    // Forty "a"s can be split into runs in 2^39 ways, and the "b" keeps each of them from reaching
    // the end.
    regex.search(std::string(40, 'a') + "b");
    ADD_FAILURE() << "searched";
  } catch (const RegexLimitExceeded& error) {
    EXPECT_EQ(std::string(error.what()), "regular expression `(a+)+$` exceeded the match limit");
  }
}

// Random five-letter words, `size` bytes.
std::string wordsOfSize(std::size_t size) {
  std::string text;
  std::uint32_t seed = 11;
  while (text.size() < size) {
    // Unsigned arithmetic wraps by definition, so the text is the same on every run. The letters
    // are "a" to "h", and every sixth byte is a blank.
    seed = seed * 1103515245u + 12345u;
    text += (text.size() % 6 == 5) ? ' ' : static_cast<char>('a' + (seed >> 16) % 8);
  }
  return text;
}

// `size` bytes in all, the final "c" included: size 4 gives "abac".
std::string abThenC(std::size_t size) {
  std::string text;
  while (text.size() + 1 < size) text += text.size() % 2 == 0 ? 'a' : 'b';
  return text + 'c';
}

TEST_P(RegexTest, ALongMatchIsFoundWholeOrIsALimitErrorNeverANonMatch) {
  // Each repetition of the group takes stack: far more than PCRE2's own JIT stack holds.
  const struct {
    const char* pattern;
    std::string (*subject)(std::size_t);
  } cases[] = {{"(\\w| )+", wordsOfSize}, {"(a|b)*c", abThenC}};
  for (const auto& c : cases) {
    const Regex regex = compile(c.pattern);
    for (const std::size_t size : {1'400, 100'000, 10'000'000}) {
      SCOPED_TRACE(c.pattern + (" on " + std::to_string(size)));
      const std::string subject = c.subject(size);
      try {
        const std::optional<RegexMatch> match = regex.search(subject);
        ASSERT_TRUE(match);
        // Both patterns can take their whole subject, so a shorter match would mean that the
        // repetition was given up midway.
        EXPECT_EQ(match->end() - match->begin(), size);
      } catch (const RegexLimitExceeded& error) {
        // The interpreter's steps grow with the length of the match; the JIT's do not.
        EXPECT_FALSE(GetParam()) << error.what();
        // Even the interpreter has to manage the 1,400-byte subjects.
        EXPECT_GE(size, 100'000u);
      }
    }
  }
}

TEST_P(RegexTest, TheStepsOfASearchAreBoundedAcrossItsStartPositions) {
  // Every start position before the last 30 "a"s backtracks through thousands of steps.
  const Regex regex = compile("(?:a?){15}a{15}c");
  const std::string shortLine = std::string(300, 'a') + "c";
  const std::optional<RegexMatch> match = regex.search(shortLine);
  ASSERT_TRUE(match);
  // The pattern takes 15 to 30 "a"s right before the "c". With 300 of them, the leftmost start
  // that can reach the "c" is 300 - 30 = 270.
  EXPECT_EQ(match->begin(), 270u);

  // The budget is drawn by the searches it is given to.
  RegexBudget small(1'000'000);
  RegexMatch into;
  EXPECT_THROW(regex.searchInto(shortLine, 0, 0, into, small), RegexLimitExceeded);
  // The same budget object still allows this search: the first try at byte 0 succeeds at once,
  // with 15 "a"s for the optional part and 15 for the rest.
  EXPECT_TRUE(regex.searchInto(std::string(30, 'a') + "c", 0, 0, into, small));

  try {
    // No single start position is costly enough to hit the limit; only steps summed over all of
    // them do.
    regex.search(std::string(100'000, 'a') + "c");
    ADD_FAILURE() << "searched";
  } catch (const RegexLimitExceeded& error) {
    EXPECT_STREQ(error.what(), "regular expression `(?:a?){15}a{15}c` exceeded the match limit");
  }
}

// Group 1 calls itself before taking any byte, so no subject could end the recursion.
TEST_P(RegexTest, ARecursionWithoutEndIsAnError) {
  // The JIT runs out of its largest stack; the interpreter finds the loop.
  const Regex regex = compile("((?1))");
  EXPECT_THROW(regex.search("a"), RegexLimitExceeded);
}

// In Bytes mode "ą" counts as its two bytes, so both branches of "(?<=ą|xy)" are 2 long. With
// several lookbehinds the longest decides: 4, not 1, in the last case.
TEST_P(RegexTest, MaxLookbehindCountsCharactersAndWordBoundaries) {
  const struct {
    const char* pattern;
    std::size_t lookbehind;
  } cases[] = {{"a", 0}, {"\\ba", 1}, {"(?<=abc)d", 3}, {"(?<=ą|xy)d", 2}, {"(?<!a)(?<=bcde)f", 4}};
  for (const auto& c : cases) EXPECT_EQ(compile(c.pattern).maxLookbehind(), c.lookbehind) << c.pattern;
}

TEST_P(RegexTest, NegatedShorthandsSpanNonAsciiCharacters) {
  // "abc日本 def": the first run of non-blanks is 9 bytes long.
  const std::string subject = "abc\xE6\x97\xA5\xE6\x9C\xAC def";
  // "\\D+" takes all 13 bytes, blank included, and "\\W+" the two 3-byte characters and the blank,
  // 7. Between \Q and \E the "\\S" is literal text, so there the second alternative gives the 9.
  const struct {
    const char* pattern;
    std::size_t length;
  } cases[] = {
      {"\\S+", 9}, {"(?:\\S)+", 9}, {"\\S{2,}", 9}, {"[\\S]+", 9},
      {"\\D+", 13}, {"\\W+", 7}, {"[^\\s]\\S*", 9}, {"\\Q\\S\\E|\\S+", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Regex regex = compile(c.pattern, Mode::Utf);
    // The pattern has to come back as it was written, since the limit errors quote it.
    EXPECT_EQ(regex.pattern(), c.pattern);
    const auto match = regex.search(subject);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->end() - match->begin(), c.length);
  }
}

INSTANTIATE_TEST_SUITE_P(Interpreter, RegexTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Jit, RegexTest, ::testing::Values(true));

}  // namespace
}  // namespace vantu::support
