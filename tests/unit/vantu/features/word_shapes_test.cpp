#include "vantu/features/word_shapes.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/utf8.hpp"

namespace vantu {
namespace {

std::string utf8(char32_t c) {
  std::string text;
  support::appendUtf8(text, c);
  return text;
}

TEST(WordShapes, RunsOfOneKindAreShortenedButDigitsAreNot) {
  const struct {
    const char* word;
    const char* shape;
  } cases[] = {
      {"Hello", "Aa+"},  {"HELLO", "A+"},      {"I", "A"},       {"ab", "a+"},    {"AAa", "A+a"},
      {"aA", "aA"},      {"2019", "9999"},     {"COVID-19", "A+.99"}, {"e-mail", "a.a+"}, {"U.S.", "A.A."},
      {"(a)", "(a("},    {"...", ".+"},        {"a1a", "a9a"},   {"aa11aa", "a+99a+"}, {"", ""},
      {"x+y", "a#a"},    {"$5", "#9"},         {"([", "(+"},     {"Ab", "Aa"},    {"a\tb", "a a"},
  };
  for (const auto& c : cases) EXPECT_EQ(wordShape(c.word), c.shape) << c.word;
}

TEST(WordShapes, NonAsciiCharactersTakeTheKindOfTheirUnicodeCategory) {
  const struct {
    std::string word;
    const char* shape;
  } cases[] = {
      {"Łódź", "Aa+"},
      {"ÉCOLE", "A+"},
      {utf8(0x01C5) + "x", "Aa"},             // title case counts as upper case
      {utf8(0x02E3), "#"},                    // a modifier letter
      {utf8(0x4E2D) + utf8(0x6587), "#+"},    // caseless letters
      {utf8(0x0663) + "1", "#9"},             // a decimal digit other than ASCII
      {utf8(0x1D400) + "a", "Aa"},            // a capital outside the BMP is one letter
      {utf8(0x1F600), "#"},                   // an emoji
      {"a" + utf8(0x00A0) + "b", "a a"},      // no-break space
      {"a" + utf8(0x2028) + "b", "a#a"},      // the line separator is no space here
      {"a" + utf8(0x0085) + "b", "a#a"},
      {"a" + utf8(0x3000) + "b", "a a"},      // a space separator above U+0377
      {utf8(0x00AB) + "x" + utf8(0x00BB), ".a."},
      {utf8(0x00AA) + utf8(0x00D7), "#+"},
      {utf8(0x00B5), "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(wordShape(c.word), c.shape) << c.word;
}

TEST(WordShapes, SymbolsOfTheAsciiTable) {
  const std::string expected =
      // 0x20 to 0x7E
      " ..." "#..." "((.#" "...." "9999" "9999" "99.." "###." ".AAA" "AAAA" "AAAA" "AAAA" "AAAA" "AAAA" "AAA(" ".(#."
      "#aaa" "aaaa" "aaaa" "aaaa" "aaaa" "aaaa" "aaa(" "#(#";
  for (char32_t c = 0x20; c <= 0x7E; ++c) {
    EXPECT_EQ(shapeSymbolOf(c), expected[c - 0x20]) << static_cast<unsigned>(c);
  }
  EXPECT_EQ(shapeSymbolOf(0x09), ' ');
  EXPECT_EQ(shapeSymbolOf(0x0D), ' ');
  EXPECT_EQ(shapeSymbolOf(0x08), '#');
  EXPECT_EQ(shapeSymbolOf(0x7F), '#');
}

}  // namespace
}  // namespace vantu
