/*
 * Compares the case mappings and the letter test with expected results written out by hand. Whole
 * UTF-8 texts go through lowerCase, upperCase and foldCase, single code points through the
 * functions that return a char32_t string. That string form matters because one character can map
 * to several.
 */
#include "support/unicode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantu::support {
namespace {

// Each expected result is made from text itself, never from another column. The columns can differ
// in length: one sharp s stays as it is in lower case but gives two letters in upper case and
// folded.
struct MappingCase {
  const char* name;
  std::string text;
  std::string lower;
  std::string upper;
  std::string folded;
};

// In the bad bytes case, 0xFF can start no sequence and 0xC3 has no continuation byte after it, so
// each gives its own U+FFFD next to the mapped letter.
TEST(Unicode, CaseMappingsOfTexts) {
  const MappingCase cases[] = {
      {"ascii and blanks", "Ab\tC d", "ab\tc d", "AB\tC D", "ab\tc d"},
      {"dotted capital I", "\u0130", "i\u0307", "\u0130", "i\u0307"},
      {"sharp s", "\u00DF", "\u00DF", "SS", "ss"},
      {"capital sharp s", "\u1E9E", "\u00DF", "\u1E9E", "ss"},
      // No final-sigma rule: every capital sigma lowers to U+03C3.
      {"sigma without context", "\u039F\u03A3 \u0391\u03A3", "\u03BF\u03C3 \u03B1\u03C3",
       "\u039F\u03A3 \u0391\u03A3", "\u03BF\u03C3 \u03B1\u03C3"},
      {"final small sigma", "\u03C2", "\u03C2", "\u03A3", "\u03C3"},
      // Folding keeps U+13A0, so it takes its simple lower case.
      {"Cherokee capital", "\u13A0", "\uAB70", "\u13A0", "\uAB70"},
      {"Cherokee small", "\uAB70", "\uAB70", "\u13A0", "\u13A0"},
      {"micro sign", "\u00B5", "\u00B5", "\u039C", "\u03BC"},
      {"ligature expands", "\uFB03", "\uFB03", "FFI", "ffi"},
      {"three code points", "\u0390", "\u0390", "\u0399\u0308\u0301", "\u03B9\u0308\u0301"},
      {"n preceded by apostrophe", "\u0149", "\u0149", "\u02BCN", "\u02BCn"},
      {"title case digraph", "\u01C5", "\u01C6", "\u01C4", "\u01C6"},
      {"astral letters", "\U00010400\U00010428", "\U00010428\U00010428", "\U00010400\U00010400",
       "\U00010428\U00010428"},
      {"no case", "12 \u4E2D!", "12 \u4E2D!", "12 \u4E2D!", "12 \u4E2D!"},
      {"bad bytes", "A\xFF\xC3", "a\uFFFD\uFFFD", "A\uFFFD\uFFFD", "a\uFFFD\uFFFD"},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lowerCase(c.text), c.lower);
    EXPECT_EQ(upperCase(c.text), c.upper);
    EXPECT_EQ(foldCase(c.text), c.folded);
  }
}

TEST(Unicode, CodePointsOutsideUnicodeMapToThemselves) {
  // 0xD800 is the first surrogate and 0x110000 is one past the last code point, 0x10FFFF. Neither
  // is a scalar value, yet each must come back unchanged as a string of one, not as U+FFFD.
  for (char32_t c : {char32_t{0xD800}, char32_t{0x110000}}) {
    EXPECT_EQ(lowerCaseOf(c), std::u32string(1, c));
    EXPECT_EQ(upperCaseOf(c), std::u32string(1, c));
    EXPECT_EQ(foldCaseOf(c), std::u32string(1, c));
    EXPECT_FALSE(isLetter(c));
  }
}

TEST(Unicode, LettersAreTheFiveLetterCategories) {
  // Lu, Ll, Lt, Lm, Lo, and letters beyond the Basic Multilingual Plane.
  for (char32_t c : {U'X', U'x', U'\u00DF', U'\u00E9', U'\u01C5', U'\u02B0', U'\u4E2D',
                     U'\U00010400'}) {
    // The cast prints the code point as a hexadecimal number; C++20 has no stream output for
    // char32_t.
    EXPECT_TRUE(isLetter(c)) << std::hex << static_cast<unsigned>(c);
  }
  // Digits (also non-ASCII ones), numbers, marks, punctuation, symbols, separators.
  for (char32_t c : {U'1', U'\u00BD', U'\u0663', U'\u0301', U'-', U' ', U'\u00A0', U'$',
                     U'\U0001F600', U'\0'}) {
    EXPECT_FALSE(isLetter(c)) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace vantu::support
