/*
 * Checks which field texts are read as a number and which give no value. The accepted texts are
 * compared by value and by sign, and the rejected ones mark the edges of the syntax.
 */
#include "vantu/features/field_number.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vantu {
namespace {

TEST(FieldNumber, ReadsTheWholeTextAsOneNumber) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::string text;
    double value;
  } accepted[] = {
      {"3.5", 3.5},
      {"  7 ", 7.0},
      {"( -2 )", -2.0},
      {"((4))", 4.0},
      {"- 5", -5.0},
      {"-0", -0.0},
      {"1e3", 1000.0},
      {"2.5E-1", 0.25},
      {"1e+2", 100.0},
      {"007", 7.0},
      {"0x10", 16.0},
      {"0XfF", 255.0},
      {"0o17", 15.0},
      {"-0x10", -16.0},
      {"Infinity", inf},
      {"-Infinity", -inf},
      {"( - Infinity )", -inf},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0.0},
      {"\t12\n", 12.0},
      {"\xC2\xA0" "8", 8.0},  // a no-break space before it
      {"0x" + std::string(300, 'f'), inf},
  };
  for (const auto& c : accepted) {
    const std::optional<double> value = readFieldNumber(c.text);
    // Stops the test before an empty optional would be dereferenced below.
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
    // Since -0.0 == 0.0 holds, the comparison above cannot tell "-0" from "0"; the sign bit can.
    EXPECT_EQ(std::signbit(*value), std::signbit(c.value)) << c.text;
  }
  // NaN is unequal even to itself, so it cannot sit in the table.
  const std::optional<double> nan = readFieldNumber(" NaN ");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

// Parentheses may enclose a sign but not follow one, and a decimal point needs digits on both
// sides.
TEST(FieldNumber, AnythingElseHasNoValue) {
  const char* rejected[] = {"-(3)", "+3", "3.", ".5", "1,5", "3 4", "", "  ", "3a", "0x", "0xg", "0o8", "nan",
                            "infinity", "Inf", "1e", "1e+", "(3", "3)", "()", "--3", "- -3", "0b101", "1.5.2",
                            "(3) 4"};
  for (const char* text : rejected) EXPECT_FALSE(readFieldNumber(text)) << text;
}

}  // namespace
}  // namespace vantu
