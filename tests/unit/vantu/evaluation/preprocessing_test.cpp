/*
 * Checks text preprocessing at three levels: operation codes applied to a text, a single
 * regular-expression substitution, and whole schemes attached to a data source. Codes are first
 * read into operations and then applied from left to right, each to the result of the one before.
 * The substitution is compared with a plain in-place version over many generated texts, and long
 * lines test its cost and the match limit. The last tests check that a scheme runs ahead of the
 * preprocessing already in the data source, also when one output buffer serves many texts.
 */
#include "vantu/evaluation/preprocessing.hpp"

#include <gtest/gtest.h>

// PCRE2 requires the code unit width to be defined before its header is included; 8 selects
// matching over bytes, as used for UTF-8 text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/regex.hpp"
#include "support/utf8.hpp"
#include "text/tokenizer.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {
namespace {

using Operations = std::vector<PreprocessingOperation>;

const std::string kFffd = "\uFFFD";

// Leftover text means that a code was misread, and the test is marked as failed. The check is
// EXPECT because ASSERT returns without a value and so cannot stand in a function that returns
// one.
Operations codes(std::string_view text) {
  OperationsReading reading = readOperations(text);
  EXPECT_TRUE(reading.unread.empty()) << text;
  return std::move(reading.operations);
}

struct Case {
  std::string codes;  // the operation codes, as after a scheme's colon
  std::string text;
  std::string expected;
};

void expectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(applyOperations(codes(c.codes), c.text), c.expected) << c.codes << " on \"" << c.text << "\"";
  }
}

TEST(ApplyOperations, OrderAndNeutralOperations) {
  // Order matters in the two rows with "l" and "m": lowering first turns "AB cd" into "ab cd",
  // whose two matches join to "abcd", while matching first finds just "cd".
  expectAll({
      {"", "Ab  c", "Ab  c"},
      {"N<x>P<bad>f<exp:a>", "Ab  c", "Ab  c"},  // the "P" argument is never used here
      {"lm<[a-z]+>", "AB cd", "abcd"},
      {"m<[a-z]+>l", "AB cd", "cd"},
      {"ll", "AB", "ab"},
  });
}

// One character may become several, such as U+00DF to "SS", and the neighbours of a character play
// no part: a sigma at the end of a word becomes the ordinary small sigma. Blanks, tabs and
// newlines stay as they are.
TEST(ApplyOperations, CaseMappingsCharacterByCharacter) {
  expectAll({
      {"l", "\u0130", "i\u0307"},
      {"u", "\u00df", "SS"},
      {"c", "\u00df", "ss"},
      {"c", "\u0130", "i\u0307"},
      {"c", "\u00b5", "\u03bc"},
      {"l", "\u03a3\u039f\u03a3 \u0391\u03a3", "\u03c3\u03bf\u03c3 \u03b1\u03c3"},  // no final sigma
      {"c", "\u13a0", "\uab70"},
      {"u", "stra\u00dfe", "STRASSE"},
      {"l", "\t A B \n", "\t a b \n"},
      {"u", "\t a b \n", "\t A B \n"},
      {"c", "\t A B \n", "\t a b \n"},
  });
}

// Words are split at white space, sorted by character code and joined by single blanks, so upper
// case comes before lower case and U+0105 after "z". Duplicates stay, and a text of white space
// alone becomes empty.
TEST(ApplyOperations, Sorting) {
  expectAll({
      {"S", "b a  c", "a b c"},
      {"S", "B a A b", "A B a b"},
      {"S", "ab a", "a ab"},
      {"S", "a a", "a a"},
      {"S", "b\ta", "a b"},
      {"S", "", ""},
      {"S", " \t\u3000 ", ""},
      {"S", "\u0105 z Z", "Z z \u0105"},
      // U+0085, U+2028 and U+2029 belong to words.
      {"S", "b\u2028a c", "b\u2028a c"},
      {"S", "b\u00a0a\u2003c", "a b c"},
  });
}

// A token is kept whole when the expression matches anywhere in it, so "[0-9]" keeps "b3". An
// empty match is enough, which is why "x*" keeps everything, and "^" refers to the start of the
// token, not of the text.
TEST(ApplyOperations, RegexpTokenMatch) {
  expectAll({
      {"t<^[0-9]+$>", "a 12 b3 45", "12 45"},
      {"t<[0-9]>", "a 12 b3 45", "12 b3 45"},
      {"t<x>", "a 12 b3 45", ""},
      {"t<x*>", "a 12 b3 45", "a 12 b3 45"},
      {"t<^b>", "ab\tba  bb", "ba bb"},
  });
}

// The result is the matches joined with nothing between them. Matching works on bytes: "." matches
// the two bytes of U+0105 one by one, and each alone becomes U+FFFD, while a pattern that spells
// the character out matches both together.
TEST(ApplyOperations, RegexpMatch) {
  expectAll({
      {"m<\\s+|[a-z0-9]+>", "ala ma kota!", "ala ma kota"},
      {"m<[a-z]+>", "ab cd", "abcd"},
      {"m<x>", "ab cd", ""},
      {"m<.>", "\u0105", kFffd + kFffd},
      {"m<\u0105>", "a\u0105b\u0105", "\u0105\u0105"},
      // "^" sees the whole text: it matches only at the start.
      {"m<^a>", "aaa", "a"},
      // The next search starts after a group that ends beyond the match.
      {"m<a(?=(bc))>", "abcabc", "aa"},
      {"m<a(?=(b))|b>", "abab", "aa"},
      // Empty matches end the search instead of repeating.
      {"m<x*>", "axb", "x"},
      {"m<a|$>", "a", "a"},
      {"m<\\b>", "ab cd", ""},
      {"m<x*>", "", ""},
  });
}

// All digits after a backslash form one group number, so "\12" means group 12 and not group 1
// followed by "2", leading zeros are ignored, and a number without a group gives nothing. A
// backslash not followed by a digit stays as it is. Text brought in by a group is not searched for
// references again.
TEST(ApplyOperations, RegexpSubstitution) {
  expectAll({
      {"s<([a-z]+)=([a-z]+)><\\2 is \\1>", "x=y z=w", "y is x w is z"},
      {"s<([a-z]+)=([a-z]+)><[\\0]>", "x=y", "[x=y]"},
      {"s<([a-z]+)=([a-z]+)><[\\3]>", "x=y", "[]"},
      {"s<([a-z]+)=([a-z]+)><[\\12]>", "x=y", "[]"},
      {"s<([a-z]+)=([a-z]+)><[\\0002]>", "x=y", "[y]"},
      {"s<([a-z]+)=([a-z]+)><[\\99999999999999999999999]>", "x=y", "[]"},
      {"s<a><aa>", "aaa", "aaaaaa"},
      {"s<a><>", "aaa", ""},
      {"s<.><x>", "\u0105", "xx"},
      {"s<$><!>", "ab", "ab!"},
      {"s<$><!>", "", ""},
      {"s<^><!>", "ab", "!ab"},
      {"s<b|$><X>", "ab", "aX"},
      {"s<x*><>", "axb", "axb"},
      {"s<(.+)><[\\1]>", "\\1", "[\\1]"},
      {"s<(a)|(b)><[\\2]>", "ab", "[][b]"},
      {"s<(a)><\\\\1>", "a", "\\a"},
      {"s<a><\\\\1>", "a", "\\"},
      {"s<a><\\x\\>", "a", "\\x\\"},
      // Later searches see replacements made earlier.
      {"s<a|(?<=b)c><b>", "ac", "bb"},
      // Empty matches replaced by a non-empty text end instead of repeating.
      {"s<x*><->", "abc", "-a-b-c"},
      {"s<\\b><|>", "ab cd", "|ab| |cd|"},
      {"s<a|$><X>", "a", "X"},
      {"s<x*><->", "\u0105", "-\u0105"},
      // "^" matches again where an empty replacement leaves the start of the text.
      {"s<^a><>", "aab", "b"},
      {"s<^|a><XXXXXXXXXXXX>", "aa", std::string(36, 'X')},
      // A long lookbehind sees the replaced bytes before the position, and the bytes of
      // a long replacement.
      {"s<(?<=xxxxxxxxxxxxxxxxxxxxb)c|b><_>", "xxxxxxxxxxxxxxxxxxxxbc", "xxxxxxxxxxxxxxxxxxxx_c"},
      {"s<(?<=______________________)c|b><__________________________>", "bc", std::string(52, '_')},
  });
}

// The substitution as the steps say it, on one string modified in place: quadratic in
// the number of matches, kept here as the measure of the linear one.
std::string substitutedInPlace(const support::Regex& regex, std::string_view replacement, std::string bytes) {
  // Index into the changed string, just past the last replacement, so inserted text is not matched
  // again, though a lookbehind or "\b" can still see it.
  std::size_t position = 0;
  // Nonzero just after an empty match: the next search must then find a non-empty match exactly at
  // position.
  std::uint32_t options = 0;
  while (position < bytes.size()) {
    const std::optional<support::RegexMatch> match = regex.search(bytes, position, options);
    if (!match) {
      // An ordinary search that finds nothing ends the work; a failed restricted search merely
      // means that ordinary searching resumes one character further on.
      if (options == 0) break;
      options = 0;
      // Moves position over a whole character, not one byte, so that no empty match falls inside
      // it: "x*" replaced by "-" turns U+0105 into "-" and the intact character.
      support::decodeUtf8At(bytes, position);
      continue;
    }
    const std::size_t begin = match->begin();
    const std::size_t length = match->end() - begin;
    std::string filled;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      // "\1" is the one reference understood here, and the one that the replacements of the
      // comparison below contain.
      if (replacement[i] == '\\' && i + 1 < replacement.size() && replacement[i + 1] == '1') {
        filled += match->group(bytes, 1);
        ++i;
      } else {
        filled += replacement[i];
      }
    }
    // An empty match at position with an empty replacement changes nothing and ends the
    // substitution. So "x*" replaced by nothing leaves "axb" whole: the empty match before "a"
    // stops the loop before "x" is reached.
    if (begin + filled.size() == position && filled.size() == length) break;
    bytes.replace(begin, length, filled);
    position = begin + filled.size();
    // Without the restriction, an empty pattern would match again at the same place and insert
    // forever. With "x*" and "-" on "abc", the first step gives "-abc" with position 1; the
    // restricted search fails there, "a" is passed, and the next "-" goes before "b".
    options = length == 0 ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
  }
  return bytes;
}

// The patterns look behind, test word boundaries or anchor at the start, so their matches depend
// on bytes already replaced, which is where an implementation that builds its result separately
// could differ. There are 21 patterns, 7 replacements and 40 texts for each pair, 5880 comparisons
// in all.
TEST(ApplySubstitution, EqualsTheSubstitutionInPlace) {
  const std::vector<std::string> patterns{
      "a",           "a|(?<=b)c", "(?<=ab)c",  "\\b",   "x*",         "^",          "$",
      "^a",          "(?<=^a)b",  "(?<!a)b",   "\\Bb",  "(?m)^a",     "(a)|b",      "(?<=aaaaaaaaaaaa)b",
      "(?<=(a))b",   "ab|(?<=a)", "(?<=\\n)a", "c\\b", "(?<=bbbb|c)a", "\\Ab|a", "(?<=\\Aa)a"};
  const std::vector<std::string> replacements{"", "b", "aa", "ccc", "\\1\\1", "xyzxyzxyzxyz", "\n"};
  // A fixed seed gives the same texts in each run, so a failure can be repeated.
  std::uint32_t seed = 7;
  const auto randomText = [&seed] {
    std::string text;
    seed = seed * 1103515245u + 12345u;
    // Lengths run from 0 to 39. The upper bits are used because the low bits of such a generator
    // repeat after short periods, and the unsigned arithmetic wraps around by definition.
    for (std::uint32_t n = (seed >> 16) % 40; n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      // Five characters are few enough for the patterns to match often, and they include the blank
      // and the newline that "\b" and "(?m)^" react to.
      text += "abc \n"[(seed >> 16) % 5];
    }
    return text;
  };
  for (const std::string& pattern : patterns) {
    const CompiledRegex expression = CompiledRegex::compile(pattern);
    for (const std::string& replacement : replacements) {
      for (int round = 0; round < 40; ++round) {
        const std::string text = randomText();
        EXPECT_EQ(applySubstitution(expression, replacement, text),
                  substitutedInPlace(expression.regex(), replacement, text))
            << "s<" << pattern << "><" << replacement << "> on \"" << text << "\"";
      }
    }
  }
}

TEST(ApplySubstitution, IsLinearInTheLengthOfTheLine) {
  // Four million blanks to delete, then chained empty-pattern substitutions that double
  // the text each time: both quick when each step costs only what it adds.
  EXPECT_EQ(applyOperations(codes("s< ><>"), std::string(4'000'000, ' ') + "x"), "x");
  std::string chained;
  // An empty pattern puts one "-" before each character, so ten characters become 20, then 40, and
  // after 18 rounds 10 * 2^18 = 2,621,440.
  for (int i = 0; i < 18; ++i) chained += "s<><->";
  EXPECT_EQ(applyOperations(codes(chained), "0123456789").size(), std::size_t{10} << 18);
}

// "(a+)+$" can split a run of a's in a number of ways that doubles with each letter. Five letters
// are tried out quickly and the search goes on to the "b"; forty exceed the limit, and the error
// must reach the caller instead of passing for a line without a match.
TEST(ApplyOperations, AnExceededMatchLimitIsAnErrorNeverANonMatch) {
  const struct {
    const char* operations;
    const char* shortLine;  // the result on aaaaab
  } cases[] = {{"m<(a+)+$|b>", "b"}, {"t<(a+)+$|b>", "aaaaab"}, {"s<(a+)+$|b><x>", "aaaaax"}};
  for (const auto& [operations, shortLine] : cases) {
    EXPECT_EQ(applyOperations(codes(operations), "aaaaab"), shortLine);
    // Caught by hand and not with EXPECT_THROW, because the message, which quotes the pattern, is
    // checked as well.
    try {
      applyOperations(codes(operations), std::string(40, 'a') + "b");
      ADD_FAILURE() << operations << " found no error";
    } catch (const support::RegexLimitExceeded& error) {
      EXPECT_STREQ(error.what(), "regular expression `(a+)+$|b` exceeded the match limit") << operations;
    }
  }
}

TEST(ApplyOperations, ALongLineGetsItsTrueMatchesOrALimitError) {
  // A match of 100,000 repetitions of a group, past the stack the matcher starts with.
  std::string words;
  while (words.size() < 100'000) words += "abcde ";
  EXPECT_EQ(applyOperations(codes("m<(\\w| )+>"), words), words);
  EXPECT_EQ(applyOperations(codes("s<(\\w| )+><x>"), words), "x");
  // Thousands of steps at each of 100,000 start positions: over the line's budget.
  for (const char* operations : {"m<(?:a?){15}a{15}[bc]>", "s<(?:a?){15}a{15}[bc]><x>"}) {
    EXPECT_THROW(applyOperations(codes(operations), std::string(100'000, 'a')), support::RegexLimitExceeded)
        << operations;
  }
}

TEST(ApplySubstitution, ReferencesAreExpandedOnce) {
  const CompiledRegex pair = CompiledRegex::compile("([a-z]+)=([a-z]+)");
  EXPECT_EQ(applySubstitution(pair, "<\\0>", "x=y"), "<x=y>");
  const CompiledRegex oneGroup = CompiledRegex::compile("x(y)");
  EXPECT_EQ(applySubstitution(oneGroup, "<\\1|\\0|\\2>", "xy"), "<y|xy|>");
  EXPECT_EQ(applySubstitution(oneGroup, "", "xy"), "");
  EXPECT_EQ(applySubstitution(oneGroup, "\\", "xy"), "\\");
  EXPECT_EQ(applySubstitution(oneGroup, "<\\00>", "xy"), "<xy>");
  // The number is 2^64, one more than 64 bits can hold; it must count as a group that does not
  // exist and not wrap around to group 0, which would give "<xy>".
  EXPECT_EQ(applySubstitution(oneGroup, "<\\18446744073709551616>", "xy"), "<>");
}

TEST(ApplyEvaluationScheme, UsesTheOperationsOnly) {
  // The metric name is not a known one, yet the operations after the colon are still read: "b A"
  // is lowered to "b a" and then sorted.
  const EvaluationScheme scheme = readsEvaluationScheme("nonsense:lS").scheme;
  EXPECT_EQ(applyEvaluationScheme(scheme, "b A"), "a b");
}

EvaluationScheme scheme(Metric metric, std::vector<PreprocessingOperation> operations = {}) {
  return EvaluationScheme(std::move(metric), std::move(operations));
}

// Gives a value to each field that the tests look at afterwards, so that a field lost while a
// scheme is applied shows up.
DataSource tokenizedDataSource() {
  DataSource dataSource;
  ChallengeDataSource& challenge = dataSource.dataSourceChallengeData;
  challenge.challengeDataSourceExpected = FilePathSpec{"./test-A/expected.tsv"};
  // The mixed-case suffix reveals the order: upper-casing that ran after this step would give
  // "|TOK". The assign replaces whatever the buffer held before.
  challenge.challengeDataSourcePreprocess = TextPreprocessing([](std::string_view text, std::string& out) {
    out.assign(text);
    out += "|Tok";
  });
  challenge.challengeDataSourceFilter = FilterByFeatures{std::nullopt, {"exp:old"}};
  challenge.challengeDataSourceInHeader = TabularHeader::fromNames({"id"});
  challenge.challengeDataSourceShowPreprocessed = true;
  dataSource.dataSourceOut = FilePathSpec{"./test-A/out.tsv"};
  return dataSource;
}

TEST(ApplySchemeToDataSource, RunsTheSchemeBeforeThePreviousPreprocessing) {
  const DataSource applied = applySchemeToDataSource(scheme(BLEU{}, {UpperCasing{}}), tokenizedDataSource());
  const ChallengeDataSource& challenge = applied.dataSourceChallengeData;
  EXPECT_EQ(challenge.challengeDataSourcePreprocess("ab"), "AB|Tok");
  // A scheme without a feature filter removes the filter set earlier; it does not leave "exp:old"
  // in force.
  EXPECT_TRUE(std::holds_alternative<NoFilter>(challenge.challengeDataSourceFilter));
  EXPECT_EQ(challenge.challengeDataSourceExpected, SmartSourceSpec(FilePathSpec{"./test-A/expected.tsv"}));
  EXPECT_EQ(applied.dataSourceOut, SmartSourceSpec(FilePathSpec{"./test-A/out.tsv"}));
  EXPECT_TRUE(challenge.challengeDataSourceShowPreprocessed);

  // Applied again, the second scheme runs first.
  const DataSource twice = applySchemeToDataSource(scheme(BLEU{}, {LowerCasing{}}), applied);
  // Lowering and then upper-casing gives "AB"; the opposite order would end in "ab".
  EXPECT_EQ(twice.dataSourceChallengeData.challengeDataSourcePreprocess("aB"), "AB|Tok");
}

TEST(ApplySchemeToDataSource, ReplacesTheFilterByTheSchemesFeatureFilter) {
  const DataSource applied = applySchemeToDataSource(
      scheme(Accuracy{}, {SetName{"n"}, FeatureFilter{"in[id]:7"}, FeatureFilter{"exp:b"}}), tokenizedDataSource());
  const ChallengeDataSource& challenge = applied.dataSourceChallengeData;
  const auto& filter = std::get<FilterByFeatures>(challenge.challengeDataSourceFilter);
  // Square brackets in the code become the angle brackets of a feature name, both filters of the
  // scheme are collected, and "exp:old" is gone.
  EXPECT_EQ(filter.filterFeatures, (std::set<std::string>{"in<id>:7", "exp:b"}));
  // The filter needs the header to find the column "id" by name, so the header is taken over from
  // the data source.
  ASSERT_TRUE(filter.filterInHeader.has_value());
  EXPECT_EQ(filter.filterInHeader->columnNames(), (std::vector<std::string>{"id"}));
  EXPECT_EQ(challenge.challengeDataSourcePreprocess("x"), "x|Tok");
}

// Each text preprocessed over the same buffer, one after another (longer and shorter than
// the one before), is what the schemes' operations and then the tokenizer make of it alone.
TEST(ApplySchemeToDataSource, APreprocessingWrittenOverAKeptBufferGivesEachTextAsAlone) {
  // Long and short texts alternate, so that remains of a longer text would show after a shorter
  // one. Empty text, lone tabs and bytes that are not valid UTF-8 are included.
  const std::vector<std::string> texts = {
      "The cat's \"hat\", 3.5 km-long; isn't it? &amp; <skipped> 1-2",
      "",
      "Ab\tCD, e.\tF",
      std::string(3000, 'w') + " x, y. " + std::string(5000, 'Z') + "!",
      "a",
      "x\xff y\xc3 \u0105\u00df (\u20ac) \u3000 z.",
      "\t\t",
      "Zz.",
  };
  struct Case {
    std::vector<std::string> schemes;  // the operation codes of each scheme, applied in this order
    std::optional<Tokenizer> tokenizer;
  };
  const std::vector<Case> cases = {
      {{}, Tokenizer::V13a},
      {{}, Tokenizer::Minimalistic},
      {{}, Tokenizer::V14International},
      {{}, Tokenizer::CharacterByCharacter},
      {{"l"}, std::nullopt},
      {{"l"}, Tokenizer::V13a},
      {{"u"}, Tokenizer::Minimalistic},
      {{"s<([a-z]+)><[\\1]>"}, Tokenizer::V13a},
      {{"m<\\S+>", "c"}, Tokenizer::V14International},
      {{"t<[a-z]>S", "l", "s<x><xxxx>"}, Tokenizer::V13a},
      {{"N<n>s<\\.><>"}, std::nullopt},
      {{"c", "s<a><>"}, std::nullopt},
  };
  for (const Case& c : cases) {
    DataSource dataSource;
    // Without a tokenizer the default preprocessing stays in place, and the schemes are put in
    // front of that.
    if (c.tokenizer) {
      dataSource.dataSourceChallengeData.challengeDataSourcePreprocess =
          TextPreprocessing([tokenizer = c.tokenizer](std::string_view text, std::string& out) {
            tokenizeTabSeparatedInto(tokenizer, text, out);
          });
    }
    for (const std::string& scheme : c.schemes) {
      // Each round wraps the preprocessing built so far, so the scheme applied last is the first
      // to see the text.
      dataSource = applySchemeToDataSource(EvaluationScheme(BLEU{}, codes(scheme)), dataSource);
    }
    const TextPreprocessing& preprocess = dataSource.dataSourceChallengeData.challengeDataSourcePreprocess;
    // Declared outside the loop on purpose: each text is written over the result of the one
    // before.
    std::string kept;
    for (const std::string& text : texts) {
      std::string alone = text;
      // Goes backwards because the last scheme applied runs first; the tokenizer follows after all
      // of them.
      for (auto scheme = c.schemes.rbegin(); scheme != c.schemes.rend(); ++scheme) {
        alone = applyOperations(codes(*scheme), alone);
      }
      alone = tokenizeTabSeparated(c.tokenizer, alone);
      preprocess.apply(text, kept);
      EXPECT_EQ(kept, alone) << "schemes " << c.schemes.size() << (c.schemes.empty() ? "" : c.schemes.front())
                             << " on \"" << text.substr(0, 80) << "\"";
      // The form that returns a new string must agree with the one that fills a buffer.
      EXPECT_EQ(preprocess(text), alone);
    }
  }
}

}  // namespace
}  // namespace vantu
