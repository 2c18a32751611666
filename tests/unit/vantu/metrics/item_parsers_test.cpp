/*
 * Exercises the readers that turn one line of text into a number, flag, token list, class label,
 * clipping list or annotation list. Many return a ReadResult holding either the value or a
 * ReadFailure, and the tables of cases pin both the values and the exact failure messages. Numbers
 * get the closest look: fixed cases and seeded random texts are compared bit for bit with strtod
 * through bitsRead and strtodBits. The label tests tie the word-distribution format to the choice
 * of a single predicted class.
 */
#include "vantu/metrics/item_parsers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <limits>
#include <string>
#include <vector>

namespace vantu {
namespace {

// Marks a case that must succeed. The tests compare the pointer itself with null, so a case with
// an expected message never equals it.
constexpr const char* kOk = nullptr;

// Gives a placeholder when the result holds a value, so a read that wrongly succeeds shows up as a
// message mismatch instead of an exception from std::get.
template <typename T>
std::string messageOf(const ReadResult<T>& result) {
  const auto* failure = std::get_if<ReadFailure>(&result);
  return failure ? failure->message : "(no error)";
}

TEST(ParseNumberItem, ReadsTheNumberBeforeTheEndOrATab) {
  struct Case {
    const char* text;
    const char* error;
    double value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // A magnitude beyond the range of double is read as an infinity, not refused, while the words
  // "inf" and "NaN" are refused. A point or an exponent mark must be followed by digits.
  const Case cases[] = {
      {"3.5", kOk, 3.5},
      {"3.5\tcomment here", kOk, 3.5},
      {"+2", kOk, 2.0},
      {"-0.5e1", kOk, -5.0},
      {"1e+2", kOk, 100.0},
      {"007", kOk, 7.0},
      {"0.1", kOk, 0.1},
      {"1e400", kOk, inf},
      {"-1e400", kOk, -inf},
      {"3.5 ", "number expected", 0},
      {"1.", "number expected", 0},
      {"1e", "number expected", 0},
      {"1e+", "number expected", 0},
      {"0x10", "number expected", 0},
      {"2,5", "number expected", 0},
      {" 3", "input does not start with a digit", 0},
      {"", "input does not start with a digit", 0},
      {".5", "input does not start with a digit", 0},
      {"NaN", "input does not start with a digit", 0},
      {"inf", "input does not start with a digit", 0},
      {"-", "input does not start with a digit", 0},
      {"+-1", "input does not start with a digit", 0},
  };
  for (const Case& c : cases) {
    const ReadResult<double> result = parseNumberItem(c.text);
    if (c.error == kOk) {
      ASSERT_TRUE(std::holds_alternative<double>(result)) << c.text << ": " << messageOf(result);
      // This comparison treats -0.0 and 0.0 as equal; the bitwise tests below tell them apart.
      EXPECT_EQ(std::get<double>(result), c.value) << c.text;
    } else {
      EXPECT_EQ(messageOf(result), c.error) << c.text;
    }
  }
}

// The bits of the value read, so that -0.0 and 0.0 differ; or of NaN when it is refused.
std::uint64_t bitsRead(const std::string& text) {
  const ReadResult<double> result = parseNumberItem(text);
  const auto* value = std::get_if<double>(&result);
  // The decimal texts used here never make strtod return NaN, so a wrongly refused number appears
  // as a mismatch of bits.
  return std::bit_cast<std::uint64_t>(value ? *value : std::nan(""));
}

// strtod stops silently at the first character it cannot use, so callers pass only the number,
// without a TAB and what follows it.
std::uint64_t strtodBits(const std::string& text) { return std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)); }

TEST(ParseNumberItem, GivesExactlyTheValueOfStrtod) {
  // Each road of the conversion: short decimals, many digits, large and small powers of
  // ten, halfway cases, overflow to ±infinity, underflow to ±0 and subnormals.
  const char* const texts[] = {
      "0", "-0", "-0.000", "+0e10", "-0e999999", "1", "-1", "0.1", "0.3", "123456789012345",
      "1234567890123456", "12345678901234567890", "9007199254740993", "0.30000000000000004",
      "1e22", "1e23", "-1e-22", "1e-23", "4.35e21", "2.2250738585072011e-308",
      "2.2250738585072014e-308", "4.9e-324", "2e-324", "3e-324", "-1e-400", "1e-99999",
      "1.7976931348623157e308", "1.7976931348623159e308", "1e309", "-1e99999",
      "000000000000000000000012.5", "0.000000000000000000000000000001",
      "1.00000000000000000000000000000000000001", "9.999999999999999e22", "1e+0300",
  };
  for (const char* text : texts) EXPECT_EQ(bitsRead(text), strtodBits(text)) << text;

  // The fixed seed yields the same texts on each run, so a failure can be reproduced.
  std::mt19937_64 generator(3);
  const auto digitsOf = [&](int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits.push_back(static_cast<char>('0' + generator() % 10));
    return digits;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = (generator() % 3 == 0 ? "-" : "") + digitsOf(1 + static_cast<int>(generator() % 20));
    if (generator() % 2 == 0) text += "." + digitsOf(1 + static_cast<int>(generator() % 20));
    // Exponents run from -350 to 349, past both ends of the double range, so overflow and
    // underflow occur among the random texts as well.
    if (generator() % 2 == 0) text += "e" + std::to_string(static_cast<int>(generator() % 700) - 350);
    // Stops at the first mismatch, where an EXPECT could report thousands of them.
    ASSERT_EQ(bitsRead(text), strtodBits(text)) << text;
  }
}

// Short plain decimals, read in one pass, give strtod's value too, followed by a TAB or
// not, whatever their zeros and lengths; what follows a number other than a TAB is refused.
TEST(ParseNumberItem, ShortDecimalsGiveTheValueOfStrtodAndEndAtATab) {
  std::mt19937_64 generator(5);
  const auto digitsOf = [&](int count) {
    std::string digits;
    // Digits 0, 4, 8 and so on are drawn from 0 and 1 only, which makes leading and inner zeros
    // frequent: about half of the digit strings start with a zero.
    for (int i = 0; i < count; ++i) digits.push_back(static_cast<char>('0' + generator() % (i % 4 == 0 ? 2 : 10)));
    return digits;
  };
  for (int i = 0; i < 50000; ++i) {
    const char* const signs[] = {"", "-", "+"};
    std::string number = signs[generator() % 3] + digitsOf(1 + static_cast<int>(generator() % 17));
    if (generator() % 4 != 0) number += "." + digitsOf(1 + static_cast<int>(generator() % 25));
    const std::string text = number + (generator() % 2 == 0 ? "\tnext field" : "");
    ASSERT_EQ(bitsRead(text), strtodBits(number)) << text;
  }
  // In "1.\t" the TAB does not excuse the missing fraction digits, and in "-\t1" it ends the item
  // before the sign has got a digit.
  for (const char* text : {"1.5.", "1.", "1.\t", "-1.5x", "2.5 ", "+", "-\t1", "1.5e", "1..5"}) {
    EXPECT_TRUE(std::holds_alternative<ReadFailure>(parseNumberItem(text))) << text;
  }
  EXPECT_EQ(bitsRead("-1.5e3\t7"), strtodBits("-1.5e3"));
  EXPECT_EQ(bitsRead("-0.0\t"), strtodBits("-0.0"));
}

TEST(FlagReaders, ZeroOneAndProbabilityFlags) {
  struct Case {
    bool probability;  // parseProbabilityItem, else parseZeroOneItem
    const char* text;
    const char* error;
    bool value;
  };
  // Leading zeros are allowed at any length, but a sign is not. The value 18446744073709551617 is
  // 2^64 + 1 and would wrap to 1 in 64-bit arithmetic, so the case proves that large values are
  // refused. For probabilities 0.5 already gives true, and "1.5x" shows that trailing text is
  // reported before the range is checked.
  const Case cases[] = {
      {false, "1", kOk, true},
      {false, "0", kOk, false},
      {false, "01", kOk, true},
      {false, "0000", kOk, false},
      {false, "1\tanything", kOk, true},
      {false, "00000000000000000000000000000001", kOk, true},
      {false, "2", "expected 0 or 1", false},
      {false, "18446744073709551617", "expected 0 or 1", false},
      {false, "2x", "number expected", false},
      {false, "1.0", "number expected", false},
      {false, "1 ", "number expected", false},
      {false, "-1", "input does not start with a digit", false},
      {false, "+1", "input does not start with a digit", false},
      {false, "", "input does not start with a digit", false},
      {true, "0", kOk, false},
      {true, "0.3", kOk, false},
      {true, "-0", kOk, false},
      {true, "0.49999999999", kOk, false},
      {true, "0.5", kOk, true},
      {true, "1", kOk, true},
      {true, "1.5", "expected probability", false},
      {true, "-0.1", "expected probability", false},
      {true, "1e400", "expected probability", false},
      {true, "1.5x", "number expected", false},
      {true, "x", "input does not start with a digit", false},
  };
  for (const Case& c : cases) {
    const ReadResult<bool> result = c.probability ? parseProbabilityItem(c.text) : parseZeroOneItem(c.text);
    if (c.error == kOk) {
      ASSERT_TRUE(std::holds_alternative<bool>(result)) << c.text << ": " << messageOf(result);
      EXPECT_EQ(std::get<bool>(result), c.value) << c.text;
    } else {
      EXPECT_EQ(messageOf(result), c.error) << c.text;
    }
  }
  // The text "NaN" is refused as a number, so the NaN case is tested by calling the conversion
  // directly.
  EXPECT_EQ(messageOf(probabilityToFlag(std::nan(""))), "expected probability");
}

TEST(TextReaders, TrimAndCutAtUnicodeWhiteSpace) {
  // TAB, CR, no-break space, ideographic space; NEXT LINE (U+0085) is not white space.
  EXPECT_EQ(trimWhiteSpace("\t\r\u00A0a b\u3000 "), "a b");
  EXPECT_EQ(trimWhiteSpace(" \t\u2003 "), "");
  EXPECT_EQ(trimWhiteSpace("\u0085x\u0085"), "\u0085x\u0085");

  // Runs of white space separate tokens and yield no empty ones, so a blank line has no tokens at
  // all.
  EXPECT_EQ(parseTokens("  a \t b\u00A0c  d"), (TokenList{"a", "b", "c", "d"}));
  EXPECT_EQ(parseTokens(""), TokenList{});
  EXPECT_EQ(parseTokens(" \t "), TokenList{});

  // Only TABs separate fields, and blanks and empty fields are kept. An empty line therefore has
  // one empty field, unlike the empty token list above.
  EXPECT_EQ(parseTabFields(" a b \t\tc"), (FieldList{" a b ", "", "c"}));
  EXPECT_EQ(parseTabFields(""), (FieldList{""}));

  EXPECT_EQ(parseCharacters("a \t\U0001F600"), (CharacterList{U'a', U' ', U'\t', U'\U0001F600'}));
}

TEST(ClassReaders, MacroFLabels) {
  EXPECT_EQ(parseExpectedClass("  "), ClassLabel(""));
  EXPECT_EQ(parseExpectedClass(" cat\t"), ClassLabel("cat"));

  struct Case {
    const char* output;
    ClassLabel label;
  };
  // A text that parses as a distribution gives its best named word; other text is itself the
  // label, once trimmed. A distribution that names no word gives nullopt, which differs from the
  // empty label of an empty output.
  const Case cases[] = {
      {"A:-0.1 B:-2.3", "A"},
      {"A:-1 B:-1", "B"},        // equal log probabilities: the greater word
      {"B:-1 A:-1", "B"},
      {"x:-3 x:-3", "x"},
      {":-0.5", std::nullopt},   // only the any-other-word entry
      {"two words", "two words"},
      {"", ""},
      {"  dog ", "dog"},
      {"a:b c", "a:b c"},        // not a distribution: the trimmed text
  };
  for (const Case& c : cases) EXPECT_EQ(parsePredictedClass(c.output), c.label) << c.output;
}

// The first argument is one entry and the second holds the rest, so there is at least one
// candidate. Swapping A and B between the arguments shows that a tie goes to the greater word, not
// to a position.
TEST(BestSpecificWord, HighestLogProbabilityThenGreatestWordThenLaterEntry) {
  EXPECT_EQ(bestSpecificWord({-1.0, "A"}, {{-1.0, "B"}}), "B");
  EXPECT_EQ(bestSpecificWord({-1.0, "B"}, {{-1.0, "A"}}), "B");
  EXPECT_EQ(bestSpecificWord({-2.0, "z"}, {{-1.0, "a"}, {-1.5, "zz"}}), "a");
  EXPECT_EQ(bestSpecificWord({-1.0, "a"}, {}), "a");
}

// A blank line is a valid empty list, but one bad item fails the whole line and the items before
// it are not returned.
TEST(WholeLineReaders, FailuresBecomeCannotParseLine) {
  EXPECT_EQ(std::get<std::vector<ClippingSpec>>(parseClippingSpecsItem("")).size(), 0u);
  EXPECT_EQ(std::get<std::vector<Clipping>>(parseClippingsItem(" \t ")).size(), 0u);
  EXPECT_EQ(std::get<std::vector<Clipping>>(parseClippingsItem(" 1/0,0,2,2\t2/1,1,3,3 ")).size(), 2u);
  EXPECT_EQ(std::get<std::vector<LabeledClipping>>(parseLabeledClippingsItem("foo:1/0,0,9,9")).size(), 1u);
  EXPECT_EQ(messageOf(parseClippingsItem("1/0,0,2,2 junk")), "cannot parse line");
  EXPECT_EQ(messageOf(parseClippingSpecsItem("1/0,0,2,2")), "cannot parse line");  // no margin
  EXPECT_EQ(messageOf(parseLabeledClippingsItem("1/0,0,9,9,")), "cannot parse line");
}

TEST(ModuleReaders, MessagesPassUnchanged) {
  EXPECT_EQ(messageOf(parseSegmentsItem("A:1-3 B:2-4")), "Overlapping segments");
  EXPECT_EQ(messageOf(parseSegmentsItem("nocolon")), "Colon expected");
  EXPECT_EQ(std::get<std::vector<Annotation>>(parseAnnotationsItem("N:1-4 V:6")).size(), 2u);
  EXPECT_EQ(std::get<std::vector<ObtainedAnnotation>>(parseObtainedAnnotationsItem("N:1-4:0.5")).size(), 1u);
}

TEST(ReadSinglePrecisionNumber, DecimalOnlyConvertedToFloat) {
  // Near 0.5 the next lower float is about 3e-8 away, so 0.49999999, only 1e-8 below, rounds up to
  // 0.5f.
  EXPECT_EQ(readSinglePrecisionNumber("0.49999999"), 0.5f);
  EXPECT_EQ(readSinglePrecisionNumber("-1.5e2"), -150.0f);
  // The sign rule is stricter here than in parseNumberItem, which accepts "+2".
  EXPECT_EQ(readSinglePrecisionNumber("+1"), std::nullopt);
  EXPECT_EQ(readSinglePrecisionNumber("1 "), std::nullopt);
  EXPECT_EQ(readSinglePrecisionNumber("1."), std::nullopt);
  EXPECT_EQ(readSinglePrecisionNumber(""), std::nullopt);
}

}  // namespace
}  // namespace vantu
