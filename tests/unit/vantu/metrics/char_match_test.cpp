#include "vantu/metrics/char_match.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace vantu {

void PrintTo(const CharMatchCounts& c, std::ostream* out) {
  *out << "(" << c.correct << ", " << c.expected << ", " << c.output << ")";
}

namespace {

TEST(CharMatchItemCounts, CountsSharedCharacterEdits) {
  struct Case {
    const char* input;
    const char* expected;
    const char* output;
    CharMatchCounts counts;
  };
  const Case cases[] = {
      {"colour", "color", "colour", {0, 1, 0}},
      {"colour", "color", "color", {1, 1, 1}},
      {"colour", "color", "colr", {1, 1, 2}},
      {"colour", "colour", "color", {0, 0, 1}},
      {"a", "b", "", {0, 1, 1}},  // E + O − D = 1 rounds down to 0
      {"same", "same", "same", {0, 0, 0}},
      {"", "abc", "", {0, 3, 0}},
      {"", "abc", "abc", {3, 3, 3}},
      {"abc", "", "ab", {1, 3, 1}},
      // Nothing to correct: every edit of the output is wrong.
      {"centre", "centre", "center", {0, 0, 2}},
      // Whole texts, spaces and punctuation included; case matters.
      {"the colour, the flavour", "the color, the flavor", "the color, the flavour", {1, 2, 1}},
      {"Colour", "colour", "colour", {1, 1, 1}},
      // Code points, not bytes: ï is one substitution, an emoji one character.
      {"naive", "na\u00efve", "na\u00efve", {1, 1, 1}},
      {"a\U0001F600b", "ab", "a\U0001F601b", {0, 1, 1}},
      // No transposition step: swapping neighbours costs two edits.
      {"form", "from", "from", {2, 2, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(charMatchItemCounts(c.input, c.expected, c.output), c.counts)
        << c.input << " | " << c.expected << " | " << c.output;
  }
}

}  // namespace
}  // namespace vantu
