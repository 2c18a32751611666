/*
 * Checks the expansion of brace groups such as "F{0.5,1,2}", the count of expansions, and the lazy
 * list that reads each expansion into a value. The count and the expansion are run on the same
 * table, so the two cannot drift apart unnoticed. RecordingReader logs what it is asked to read,
 * which lets the tests tell expanding from reading.
 */
#include "data/cartesian_strings.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantu {
namespace {

using Texts = std::vector<std::string>;

TEST(ExpandCartesianString, ExpandsEveryGroupLeftmostSlowest) {
  struct Case {
    std::string text;
    Texts expected;
  } cases[] = {
      {"RMSE", {"RMSE"}},
      {"F{0.5,1,2}", {"F0.5", "F1", "F2"}},
      {"{a,b}{x,y}", {"ax", "ay", "bx", "by"}},
      {"a{1,2}b{3,4}c", {"a1b3c", "a1b4c", "a2b3c", "a2b4c"}},
      {"x{}y", {"xy"}},
      {"{a,}", {"a", ""}},
      {"{,}", {"", ""}},
      {"{a, b}", {"a", " b"}},
      {"a,b", {"a,b"}},
      {"a}b", {"a}b"}},
      {"{a,{b,c}}", {"a}", "{b}", "c}"}},  // no nesting: the first "}" closes
      {"", {""}},
      {"zażółć{ą,ę}", {"zażółćą", "zażółćę"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expandCartesianString(c.text), c.expected) << c.text;
    // An empty group still counts as one choice, the empty text, so "x{}y" counts 1 and not 0.
    EXPECT_EQ(cartesianExpansionCount(c.text), c.expected.size()) << c.text;
  }
}

TEST(CartesianExpansionCount, CountsWithoutExpandingAndSaturates) {
  std::string huge;
  for (int i = 0; i < 40; ++i) huge += "{0,1}";
  // Forty groups of two choices give 2 to the power 40, a number that could not be expanded in a
  // test.
  EXPECT_EQ(cartesianExpansionCount(huge), std::size_t{1} << 40);
  // Forty more groups of four bring the product to 2 to the power 120, beyond std::size_t, so the
  // count stops at the maximum instead of wrapping.
  for (int i = 0; i < 40; ++i) huge += "{0,1,2,3}";
  EXPECT_EQ(cartesianExpansionCount(huge), std::numeric_limits<std::size_t>::max());
  // A count already at its maximum must not end the scan early, or this open brace would go
  // unreported.
  EXPECT_THROW(cartesianExpansionCount(huge + "{"), UnclosedBraceError);
}

TEST(ExpandCartesianString, HasNoLimitOnGroups) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "{0,1}";
  const Texts expansions = expandCartesianString(text);
  // The size is asserted because the lines below index into the list.
  ASSERT_EQ(expansions.size(), 1024u);
  EXPECT_EQ(expansions.front(), "0000000000");
  EXPECT_EQ(expansions[1], "0000000001");
  EXPECT_EQ(expansions.back(), "1111111111");
}

TEST(ExpandCartesianString, FailsOnAnOpenBraceWithoutClose) {
  // A "}" before the "{" does not close it, and a complete first group does not hide an open
  // second one.
  for (const char* text : {"x{a", "}{", "{a,b}{c"}) {
    EXPECT_THROW(expandCartesianString(text), UnclosedBraceError) << text;
  }
  try {
    expandCartesianString("x{a");
  } catch (const UnclosedBraceError& error) {
    EXPECT_NE(std::string(error.what()).find("x{a"), std::string::npos);
  }
}

// A reader that fails on "BAD" and records what it read.
struct RecordingReader {
  // Points to the test's own list, so copies of the reader all log to one place, and the const
  // call operator can still append.
  Texts* read;
  std::string operator()(const std::string& text) const {
    // Logged before the failure, so a text that cannot be read is recorded too.
    read->push_back(text);
    if (text == "BAD") throw std::invalid_argument("no parse");
    return "<" + text + ">";
  }
};

TEST(CartesianStrings, ExpandsAndReadsOnlyWhenUsed) {
  Texts read;
  const auto unclosed = readCartesianStrings<std::string>("x{a", RecordingReader{&read});
  EXPECT_EQ(unclosed.text(), "x{a");  // made without failing
  EXPECT_THROW(unclosed.size(), UnclosedBraceError);

  const auto value = readCartesianStrings<std::string>("{A,BAD}", RecordingReader{&read});
  ASSERT_EQ(value.size(), 2u);
  // Asking for the size has expanded the text but read no element.
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(value.at(0), "<A>");
  EXPECT_EQ(value.at(0), "<A>");
  EXPECT_EQ(read, Texts{"A"});  // read once, and not the failing second element
  EXPECT_THROW(value.at(1), std::invalid_argument);
}

TEST(CartesianStrings, FlattensValuesInOrder) {
  Texts read;
  const std::vector<CartesianStrings<std::string>> values = {
      readCartesianStrings<std::string>("A{1,2}", RecordingReader{&read}),
      readCartesianStrings<std::string>("B", RecordingReader{&read}),
  };
  // "A{1,2}" gives two values that stay together, ahead of the one from "B".
  EXPECT_EQ(flattenCartesianStrings(values), (Texts{"<A1>", "<A2>", "<B>"}));
  EXPECT_TRUE(flattenCartesianStrings(std::vector<CartesianStrings<std::string>>{}).empty());
}

}  // namespace
}  // namespace vantu
