/*
 * Checks how an ItemTarget is read as words, likely words, one string or output labels. The
 * recurring distinction is between a raw text, which is still split and searched for
 * probabilities, and a partially parsed target, whose elements are already separate and keep their
 * content.
 */
#include "vantu/inputs/item_target_readers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantu {
namespace {

using Words = std::vector<std::string>;

template <typename T>
T parsed(const ReadResult<T>& result) {
  // Throws std::bad_variant_access on a ReadFailure, so an unexpected failure ends the test.
  return std::get<T>(result);
}

TEST(ItemTargetAsWords, SplitsRawTextsAtWhiteSpaceOnly) {
  // Literals are split after an escape such as \xA0 because the b that follows would be read as a
  // further hex digit.
  struct Case {
    std::string text;
    Words words;
  } cases[] = {
      {"  a\tb  c ", {"a", "b", "c"}},
      {"", {}},
      {" \t \t", {}},
      {"cat:0.9 dog:0.3 bird", {"cat:0.9", "dog:0.3", "bird"}},
      {"a\xC2\xA0" "b\xE3\x80\x80" "c", {"a", "b", "c"}},          // NO-BREAK SPACE, IDEOGRAPHIC SPACE
      {"a\xE2\x80\x8B" "b\xE2\x80\xA8" "c", {"a\xE2\x80\x8B" "b\xE2\x80\xA8" "c"}},  // ZWSP, LINE SEPARATOR
      {"x\r\ny\x0B" "z", {"x", "y", "z"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsed(itemTargetAsWords(RawItemTarget{c.text})), c.words) << ::testing::PrintToString(c.text);
  }
  // The blank in the first element does not split it.
  EXPECT_EQ(parsed(itemTargetAsWords(PartiallyParsedItemTarget{{"a b", "c"}})), (Words{"a b", "c"}));
}

TEST(ItemTargetAsLikelyWords, KeepsWordsOfProbabilityAtLeastAHalf) {
  // The bound is inclusive, so eel:0.5 stays while dog:0.3 goes; bird has no number and is kept.
  EXPECT_EQ(parsed(itemTargetAsLikelyWords(RawItemTarget{"cat:0.9 dog:0.3 bird eel:0.5"})),
            (Words{"cat", "bird", "eel"}));
  EXPECT_EQ(parsed(itemTargetAsLikelyWords(RawItemTarget{""})), Words{});
  EXPECT_EQ(parsed(itemTargetAsLikelyWords(PartiallyParsedItemTarget{{"\"a:0.1\"", "\"b c\""}})),
            (Words{"\"a:0.1\"", "\"b c\""}));
}

TEST(ItemTargetAsStringAndText, JoinSelectedTextsWithSingleBlanks) {
  // The empty middle element still gets a blank on both sides, hence two blanks between x and y.
  const ItemTarget withEmpty = PartiallyParsedItemTarget{{"x", "", "y"}};
  EXPECT_EQ(parsed(itemTargetAsText(withEmpty)), "x  y");
  EXPECT_EQ(parsed(itemTargetAsString(withEmpty)), U"x  y");
  EXPECT_EQ(parsed(itemTargetAsText(PartiallyParsedItemTarget{{}})), "");
  EXPECT_EQ(parsed(itemTargetAsString(PartiallyParsedItemTarget{{}})), U"");
  EXPECT_EQ(parsed(itemTargetAsString(RawItemTarget{"a\tb\xC3\xA9"})), U"a\tb\u00E9");
  EXPECT_EQ(parsed(itemTargetAsText(RawItemTarget{"a\tb "})), "a\tb ");
}

TEST(OutputItemLabels, ReadsProbabilitiesOnlyOfRawItems) {
  EXPECT_EQ(outputItemLabels(RawItemTarget{"a:0.7 b:0.3 c:0.5 d"}), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(outputItemLabels(PartiallyParsedItemTarget{{"\"x y\"", "\"z:0.1\""}}),
            (std::vector<std::string>{"\"x y\"", "\"z:0.1\""}));
}

}  // namespace
}  // namespace vantu
