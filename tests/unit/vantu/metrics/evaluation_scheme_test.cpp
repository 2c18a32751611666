/*
 * Pins down how evaluation schemes are read from text, printed back, named and selected for a run.
 * The tests climb from lists of operation codes and priority arguments to whole schemes, then to
 * the rules that pick the schemes of a run. Printing is canonical, so what comes out may differ
 * from what was typed. The thread through them is when an error shows: a bad regular expression
 * throws while the codes are read, whereas a bad metric or priority is kept and throws only when
 * something needs its value.
 */
#include "vantu/metrics/evaluation_scheme.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vantu/metrics/metric.hpp"

namespace vantu {
namespace {

using Operations = std::vector<PreprocessingOperation>;

// The expected operations are built here without going through readOperations, so the tables check
// the reader against independent values. This relies on two regexes compiled separately from the
// same pattern comparing equal.
PreprocessingOperation match(std::string_view pattern) { return RegexpMatch{CompiledRegex::compile(pattern)}; }
PreprocessingOperation tokenMatch(std::string_view pattern) {
  return RegexpTokenMatch{CompiledRegex::compile(pattern)};
}
PreprocessingOperation substitution(std::string_view pattern, std::string replacement) {
  return RegexpSubstition{CompiledRegex::compile(pattern), std::move(replacement)};
}

// Reading runs from the left, keeps the operations made so far and hands back the rest as unread.
// The character after a code letter is dropped whatever it is, so `N(abc>` gives `abc`, and an
// argument ends at the first `>`, so `N<my <own> name>` gives `my <own` and leaves ` name>`.
// Priority arguments stay raw text, spaces and parentheses included.
TEST(ReadOperations, CodesAndUnreadText) {
  struct Case {
    std::string codes;
    Operations operations;
    // For an unclosed argument this holds just the argument's text, because the code letter and
    // opener are already consumed: `N<abc` leaves `abc`. In `s<a><b` the finished first argument
    // is lost too and only `b` is left.
    std::string unread;
  };
  const std::vector<Case> cases = {
      {"lu", {LowerCasing{}, UpperCasing{}}, ""},
      {"ll", {LowerCasing{}, LowerCasing{}}, ""},
      {"SlS", {Sorting{}, LowerCasing{}, Sorting{}}, ""},
      {"c", {CaseFolding{}}, ""},
      {"m<\\s+>u", {match("\\s+"), UpperCasing{}}, ""},
      {"t<[0-9]>", {tokenMatch("[0-9]")}, ""},
      {"s<a+><b>l", {substitution("a+", "b"), LowerCasing{}}, ""},
      {"f<exp:dog>", {FeatureFilter{"exp:dog"}}, ""},
      {"N<>", {SetName{""}}, ""},
      {"N<my <own> name>", {SetName{"my <own"}}, " name>"},
      {"N(abc>", {SetName{"abc"}}, ""},
      {"N\u00e9abc>", {SetName{"abc"}}, ""},  // a two-byte opener
      {"N< a:b >", {SetName{" a:b "}}, ""},
      {"P<-3>", {SetPriority{"-3"}}, ""},
      {"P< ( 12 ) >", {SetPriority{" ( 12 ) "}}, ""},
      {"lx", {LowerCasing{}}, "x"},
      {"lL", {LowerCasing{}}, "L"},
      {"l:u", {LowerCasing{}}, ":u"},
      {"l u", {LowerCasing{}}, " u"},
      {"N<abc", {}, "abc"},
      {"lN<abc", {LowerCasing{}}, "abc"},
      {"s<a><b", {}, "b"},
      {"s<a>", {}, ""},
      {"", {}, ""},
      // A code letter with nothing, or only an opener, after it makes no operation.
      {"lN", {LowerCasing{}}, ""},
      {"lN<", {LowerCasing{}}, ""},
      {"s<a><", {}, ""},
  };
  for (const Case& c : cases) {
    const OperationsReading reading = readOperations(c.codes);
    EXPECT_EQ(reading.operations, c.operations) << c.codes;
    EXPECT_EQ(reading.unread, c.unread) << c.codes;
  }
}

// Patterns are compiled during reading, so a bad one throws from readOperations itself instead of
// ending up as unread text. Valid operations before it do not help, as `lm<*>` shows.
TEST(ReadOperations, RejectsPatternsThatDoNotCompile) {
  for (const std::string codes : {"m<(a>", "t<[a>", "s<a)><b>", "lm<*>"}) {
    EXPECT_THROW(readOperations(codes), InvalidRegex) << codes;
  }
  try {
    readOperations("m<a(b>");
    // Without this, a reader that stopped throwing would skip the handler and the test would pass.
    FAIL();
  } catch (const InvalidRegex& error) {
    // The offset counts within the pattern, not within the codes: `a(b` is three characters long,
    // and the missing parenthesis is noticed at its end.
    EXPECT_EQ(std::string(error.what()), "Invalid regular expression `a(b': missing closing parenthesis at offset 3");
  }
}

// A priority is printed from its number, so `P< 07 >` comes out as `P<7>`, while names, patterns
// and replacements come out character for character, non-ASCII text included.
TEST(ShowOperations, PrintedForms) {
  struct Case {
    Operations operations;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{SetPriority::of(-3)}, "P<-3>"},
      {{SetName{""}}, "N<>"},
      {{LowerCasing{}, match("\\s+")}, "lm<\\s+>"},
      {{readOperations("P< 07 >").operations}, "P<7>"},
      {{UpperCasing{}, CaseFolding{}, Sorting{}, tokenMatch("x"), FeatureFilter{"in[1]:a"}}, "ucSt<x>f<in[1]:a>"},
      {{substitution("(a)", "\\1\\1")}, "s<(a)><\\1\\1>"},
      {{SetName{"Zażółć"}, match("\u03b1+")}, "N<Zażółć>m<\u03b1+>"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(showOperations(c.operations), c.text);
  // Reading the printed codes gives the same operations back.
  const std::string codes = "lN<Zażółć>s<(\u03b1)x><[\\1]>P<9>f<exp:a>t<b>m<c>ucS";
  // The comparison is between texts, so it holds only because the codes are already in printed
  // form; `P<09>` in place of `P<9>` would break it.
  const OperationsReading reading = readOperations(codes);
  EXPECT_EQ(showOperations(reading.operations), codes);
}

// Spaces, including the non-breaking and ideographic ones, and nested parentheses may surround the
// number, and a space may follow the minus. Values too large for 64 bits wrap instead of failing:
// 2^63 becomes the smallest int64, and sixteen hexadecimal Fs become -1.
TEST(ReadPriorityArgument, AcceptedForms) {
  struct Case {
    std::string text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"1", 1},
      {"-3", -3},
      {" ( 12 ) ", 12},
      {"((7))", 7},
      {"(-5)", -5},
      {"- 5", -5},
      {"0x1F", 31},
      {"0X1f", 31},
      {"0o17", 15},
      {" 07 ", 7},
      {"\u00a02\u3000", 2},
      {"18446744073709551617", 1},  // wraps modulo 2^64
      {"9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"0xFFFFFFFFFFFFFFFF", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(readPriorityArgument(c.text), c.value) << c.text;
}

// The whole text has to be one integer, so `1 2`, `12x` and `(1)(2)` fail. A minus must belong
// directly to the digits: `(-5)` is accepted above, but `-(3)` and `--3` are not.
TEST(ReadPriorityArgument, RejectedForms) {
  for (const std::string text : {"", "x", "+1", "1.0", "1e3", "0x", "0b1", "(1", "1)", "()", "1 2", "-(3)", "--3",
                                 "12x", "0xG", "0o8", "1_000", "(1)(2)"}) {
    EXPECT_THROW(readPriorityArgument(text), NoParse) << text;
  }
}

TEST(PriorityFromOperations, FirstPriorityAndLazyFailure) {
  // Later priorities are ignored, not merged or preferred.
  EXPECT_EQ(priorityFromOperations(readOperations("P<1>P<2>").operations), 1);
  EXPECT_EQ(priorityFromOperations(readOperations("lN<a>").operations), std::nullopt);
  // An unreadable argument stands in the list and fails only when used or printed.
  const OperationsReading bad = readOperations("lP<x>");
  // This has to be an ASSERT, since operations[1] is indexed further down.
  ASSERT_EQ(bad.operations.size(), 2u);
  EXPECT_TRUE(bad.unread.empty());
  EXPECT_THROW(priorityFromOperations(bad.operations), NoParse);
  EXPECT_THROW(showOperations(bad.operations), NoParse);
  try {
    showOperation(bad.operations[1]);
    FAIL() << "printing an unreadable priority must fail";
  } catch (const NoParse& error) {
    EXPECT_STREQ(error.what(), "Prelude.read: no parse");
  }
}

// The `t` and `s` operations also carry patterns but are passed over, so the result is `b`, the
// first of the two `m` patterns, and there is none when no `m` is present.
TEST(FirstRegexpMatch, OnlyRegexpMatchCounts) {
  const std::optional<CompiledRegex> first = firstRegexpMatch(readOperations("t<a>s<x><y>m<b>m<c>").operations);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->pattern(), "b");
  EXPECT_FALSE(firstRegexpMatch(readOperations("t<a>s<x><y>").operations));
}

struct SchemeCase {
  std::string text;
  std::string printed;  // empty: the metric fails with "Prelude.read: no parse" at first access
  std::string unread = "";
};

// Whitespace is tolerated after the metric but not before it, so `RMSE :l` reads and ` RMSE:l`
// does not. The first colon ends the metric, which leaves later ones free for arguments, as in
// `m<a:b>`.
TEST(ReadsEvaluationScheme, TextAndPrintedForm) {
  const std::vector<SchemeCase> cases = {
      {"RMSE", "RMSE"},
      {"RMSE:", "RMSE"},
      {"RMSE :l", "RMSE:l"},
      {"RMSE\t", "RMSE"},
      {"BLEU:lm<\\s+|[a-z0-9]+>", "BLEU:lm<\\s+|[a-z0-9]+>"},
      {"RMSE:m<a:b>", "RMSE:m<a:b>"},
      {"F1", "F1.0"},
      {"RMSE:N<a>lN<b>", "RMSE:N<a>lN<b>"},
      {"RMSE:lx", "RMSE:l", "x"},
      {"RMSE:l ", "RMSE:l", " "},
      {" RMSE:l", ""},
      {"", ""},
      {":l", ""},
      {"RMSEx", ""},
      {"(RMSE)", ""},
      {"RMSE x:l", ""},
  };
  for (const SchemeCase& c : cases) {
    const SchemeReading reading = readsEvaluationScheme(c.text);
    // Checked for failing rows as well: `RMSEx` leaves nothing unread, so an empty unread text
    // does not prove that the metric is valid.
    EXPECT_EQ(reading.unread, c.unread) << c.text;
    if (c.printed.empty()) {
      EXPECT_THROW(evaluationSchemeMetric(reading.scheme), NoParse) << c.text;
      EXPECT_THROW(showEvaluationScheme(reading.scheme), NoParse) << c.text;
    } else {
      EXPECT_EQ(showEvaluationScheme(reading.scheme), c.printed) << c.text;
    }
  }
}

TEST(ReadsEvaluationScheme, MetricIsReadAtFirstAccessOnly) {
  const SchemeReading reading = readsEvaluationScheme("nonsense:lN<mine>");
  EXPECT_TRUE(reading.unread.empty());
  // The name and the operations do not need the metric.
  EXPECT_EQ(evaluationSchemeName(reading.scheme), "mine");
  EXPECT_EQ(evaluationSchemeOperations(reading.scheme).size(), 2u);
  EXPECT_THROW(evaluationSchemeMetric(reading.scheme), NoParse);
  EXPECT_THROW(evaluationSchemeMetric(reading.scheme), NoParse);  // and again

  // The copy is accessed before the original, so neither may depend on the other having read the
  // metric first.
  const SchemeReading good = readsEvaluationScheme("MAE:l");
  const EvaluationScheme copy = good.scheme;
  EXPECT_EQ(evaluationSchemeMetric(copy), Metric(MAE{}));
  EXPECT_EQ(evaluationSchemeMetric(good.scheme), Metric(MAE{}));
}

// Delayed errors keep their own type: this one is not turned into NoParse.
TEST(ReadsEvaluationScheme, MatchingPrefixErrorAtFirstAccess) {
  const SchemeReading reading = readsEvaluationScheme("Fuzzy/RMSE");
  EXPECT_THROW(evaluationSchemeMetric(reading.scheme), MatchingSpecNotApplicable);
}

// Set names are joined with one space, so `N<a>lN<b>` gives `a b` and two empty names give a
// single space. One empty name still counts as a name and gives an empty result; the printed
// scheme is used only when there is no `N` at all.
TEST(EvaluationSchemeName, SetNamesOrPrintedScheme) {
  struct Case {
    std::string text;
    std::string name;
  };
  const Case cases[] = {
      {"RMSE", "RMSE"},
      {"BLEU:lm<\\s+|[a-z0-9]+>", "BLEU:lm<\\s+|[a-z0-9]+>"},
      {"F1", "F1.0"},
      {"RMSE:N<a>lN<b>", "a b"},
      {"RMSE:N<>", ""},
      {"RMSE:N<>N<>", " "},
      {"RMSE:N<x y>P<2>", "x y"},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluationSchemeName(readsEvaluationScheme(c.text).scheme), c.name) << c.text;
  EXPECT_EQ(schemeNameParts(RMSE{}, {LowerCasing{}}), "RMSE:l");
  EXPECT_EQ(showSchemeParts(MSE{}, {}), "MSE");
}

// Trailing whitespace is forgiven here, though readsEvaluationScheme reports it as unread.
TEST(MetricOptionScheme, WholeTextRule) {
  EXPECT_EQ(showEvaluationScheme(readMetricOptionScheme("RMSE:l ")), "RMSE:l");
  EXPECT_EQ(showEvaluationScheme(readMetricOptionScheme("RMSE \t")), "RMSE");
  // Text left unread fails at the first access, whatever is accessed, and never before.
  const EvaluationScheme leftover = readMetricOptionScheme("RMSE:N<a>lx");
  EXPECT_THROW(evaluationSchemeMetric(leftover), NoParse);
  EXPECT_THROW(evaluationSchemeName(leftover), NoParse);
  EXPECT_THROW(evaluationSchemeOperations(leftover), NoParse);
}

// Stricter than the metric option: leftover text, even one space, gives an empty result at once
// instead of an error at first access.
TEST(AltMetricScheme, UnreadTextIsRejected) {
  EXPECT_TRUE(readAltMetricScheme("RMSE:l"));
  EXPECT_TRUE(readAltMetricScheme("nonsense"));  // the metric is still read lazily
  EXPECT_FALSE(readAltMetricScheme("RMSE:lx"));
  EXPECT_FALSE(readAltMetricScheme("RMSE:l "));
  EXPECT_EQ(cannotParseValueMessage("RMSE:lx"), "cannot parse value `RMSE:lx'");
}

// Printing forces the metric to be read, so a scheme with an unreadable metric would throw here.
std::vector<std::string> printed(const std::vector<EvaluationScheme>& schemes) {
  std::vector<std::string> texts;
  for (const EvaluationScheme& scheme : schemes) texts.push_back(showEvaluationScheme(scheme));
  return texts;
}

std::vector<EvaluationScheme> metricSchemes(const std::vector<std::string>& texts) {
  std::vector<EvaluationScheme> schemes;
  for (const std::string& text : texts) schemes.push_back(readMetricOptionScheme(text));
  return schemes;
}

// An alternative metric replaces the whole list before selection, so selecting `RMSE` fails once
// `MAE` has taken over. Selection follows the requested order, keeps duplicates, compares names
// exactly (`F1` is named `F1.0`) and takes the first scheme when two share a name.
TEST(SchemesOfRun, AltMetricAndSelection) {
  using Texts = std::vector<std::string>;
  struct Case {
    Texts metrics;
    std::optional<std::string> altMetric;
    Texts select;
    Texts expected;  // empty with `missing` set: MetricNotFound
    std::string missing = "";
  };
  const std::vector<Case> cases = {
      {{"RMSE", "MSE"}, std::nullopt, {}, {"RMSE", "MSE"}},
      {{"RMSE", "MSE"}, "MAE", {}, {"MAE"}},
      {{"RMSE", "MSE"}, "MAE", {"RMSE"}, {}, "RMSE"},
      {{"RMSE", "MSE", "MAE"}, std::nullopt, {"MAE", "RMSE"}, {"MAE", "RMSE"}},
      {{"RMSE", "MSE"}, std::nullopt, {"MSE", "MSE"}, {"MSE", "MSE"}},
      {{"F1"}, std::nullopt, {"F1.0"}, {"F1.0"}},
      {{"F1"}, std::nullopt, {"F1"}, {}, "F1"},
      {{"RMSE:N<x>", "MSE:N<x>"}, std::nullopt, {"x"}, {"RMSE:N<x>"}},
      {{"RMSE"}, std::nullopt, {"rmse"}, {}, "rmse"},
      // A scheme that is replaced or never compared is never read.
      {{"nonsense"}, "RMSE", {}, {"RMSE"}},
      {{"RMSE", "nonsense"}, std::nullopt, {"RMSE"}, {"RMSE"}},
  };
  for (const Case& c : cases) {
    std::optional<EvaluationScheme> alt;
    if (c.altMetric) alt = readAltMetricScheme(*c.altMetric);
    if (!c.missing.empty()) {
      try {
        schemesOfRun(metricSchemes(c.metrics), alt, c.select);
        // Records the failure without leaving the test, so the remaining cases still run.
        ADD_FAILURE() << c.missing;
      } catch (const MetricNotFound& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot find metric named '" + c.missing + "'");
      }
      continue;
    }
    EXPECT_EQ(printed(schemesOfRun(metricSchemes(c.metrics), alt, c.select)), c.expected);
  }
}

}  // namespace
}  // namespace vantu
