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

TEST(CharMatchFMeasure, IsFHalfOfTheSummedCounts) {
  // The F-measure is evaluated as ((b² + 1)·P)·(R / (b²·P + R)), like every F-measure of
  // the program; (2, 4, 0) shows the order in its last digit (the order (1 + b²)·P·R / D
  // gives 0.8333333333333334).
  struct Case {
    CharMatchCounts counts;
    double value;
  } cases[] = {
      {{3, 4, 6}, 0.5357142857142857}, {{0, 0, 0}, 1.0}, {{0, 5, 5}, 0.0},
      {{2, 0, 4}, 0.5555555555555556}, {{2, 4, 0}, 0.8333333333333333},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(charMatchFMeasure(c.counts), c.value)
        << c.counts.correct << "," << c.counts.expected << "," << c.counts.output;
  }
  EXPECT_EQ(addCharMatchCounts({1, 2, 3}, {10, 20, 30}), (CharMatchCounts{11, 22, 33}));
}

}  // namespace
}  // namespace vantu
