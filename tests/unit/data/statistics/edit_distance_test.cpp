#include "data/statistics/edit_distance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantu {
namespace {

using Words = std::vector<std::string>;

struct WordCase {
  Words expected;
  Words output;
  EditDistanceWithLength result;
};

TEST(EditDistance, OverWords) {
  const WordCase cases[] = {
      {{}, {}, {0, 0}},
      {{}, {"a", "b", "c"}, {3, 0}},
      {{"a", "b", "c"}, {}, {3, 3}},
      {{"the", "cat", "sat"}, {"the", "cat", "sat"}, {0, 3}},
      {{"the", "cat", "sat"}, {"the", "cat", "sat", "down"}, {1, 3}},
      {{"Cat"}, {"cat"}, {1, 1}},                    // no case folding
      {{"one"}, {"two", "three", "four"}, {3, 1}},   // may exceed the length
      {{"a", "b", "c"}, {"a", "c", "b"}, {2, 3}},    // a swap is two substitutions
      {{"a", "b", "a"}, {"a"}, {2, 3}},              // common ends of different lengths
      {{"x", "a", "b", "x"}, {"x", "b", "a", "x"}, {2, 4}},
      {{"k", "i", "t", "t", "e", "n"}, {"s", "i", "t", "t", "i", "n", "g"}, {3, 6}},
  };
  for (const WordCase& c : cases) {
    EXPECT_EQ(editDistanceWithLength(c.expected, c.output), c.result)
        << ::testing::PrintToString(c.expected) << " / " << ::testing::PrintToString(c.output);
    // The distance is symmetric; the length is always that of the first argument.
    const EditDistanceWithLength swapped = editDistanceWithLength(c.output, c.expected);
    EXPECT_EQ(swapped.distance, c.result.distance);
    EXPECT_EQ(swapped.expectedLength, static_cast<std::int64_t>(c.output.size()));
  }
}

struct CodePointCase {
  std::u32string expected;
  std::u32string output;
  EditDistanceWithLength result;
};

TEST(EditDistance, OverCodePoints) {
  const CodePointCase cases[] = {
      {U"", U"", {0, 0}},
      {U"abc", U"acb", {2, 3}},
      {U"kitten", U"sitting", {3, 6}},
      {U"\u00E9t\u00E9", U"ete", {2, 3}},  // one code point, not two bytes, per letter
      {U"\U0001F600x", U"\U0001F601x", {1, 2}},
      {U"abc", U"", {3, 3}},
  };
  for (const CodePointCase& c : cases) {
    EXPECT_EQ(editDistanceWithLength(std::u32string_view(c.expected), std::u32string_view(c.output)),
              c.result);
  }
}

TEST(EditDistance, LongSequencesKeepExactCounts) {
  // Long enough that a quadratic table would be large; the common ends are the bulk.
  const std::u32string base(20000, U'a');
  const std::u32string changed = base + U"bc" + base;
  const std::u32string reference = base + U"xyz" + base;
  EXPECT_EQ(editDistanceWithLength(std::u32string_view(reference), std::u32string_view(changed)),
            (EditDistanceWithLength{3, 40003}));
}

}  // namespace
}  // namespace vantu
