/*
 * Compares edit distances with known values, over code points of UTF-8 text and over plain
 * integers. Each pair is measured in both directions, because the distance must not depend on
 * argument order.
 */
#include "support/levenshtein.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantu::support {
namespace {

struct DistanceCase {
  const char* a;
  const char* b;
  std::size_t distance;
};

TEST(Levenshtein, DistanceBetweenCodePoints) {
  const DistanceCase cases[] = {
      {"", "", 0},
      {"abc", "", 3},
      {"", "abc", 3},
      {"abc", "abc", 0},
      {"kitten", "sitting", 3},
      {"gumbo", "gambol", 2},
      {"colour", "color", 1},
      {"ab", "ba", 2},  // a transposition is two substitutions
      {"abcdef", "x", 6},
      {"aXbYc", "abc", 2},
      {"\u00E9", "e", 1},
      {"\U0001F600", "\U0001F601", 1},
      {"z\u00FC\u00DFe", "zusse", 3},
      {"\xFF", "\xEF\xBF\xBD", 0},  // a bad byte decodes to U+FFFD
      {"\xC3", "\xC3\xA9", 1},
  };
  // The accented e against a plain e counts 1, though it takes two bytes in UTF-8. From gumbo to
  // gambol, u becomes a and l is added, giving 2.
  for (const DistanceCase& c : cases) {
    EXPECT_EQ(levenshteinCodePoints(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(levenshteinCodePoints(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(Levenshtein, GenericOverAnyElementType) {
  const std::vector<int> a{1, 2, 3, 4}, b{2, 3, 5};
  // Removing 1 and replacing 4 with 5 makes two edits.
  EXPECT_EQ(levenshtein<int>(a, b), 2u);
  EXPECT_EQ(levenshtein<int>(b, a), 2u);
}

}  // namespace
}  // namespace vantu::support
