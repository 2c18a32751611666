/*
 * Checks the conversions between doubles and decimal text in both directions: the shortest digits
 * of a double, the layouts built from them, and the reading of decimals and digit runs. Tables fix
 * the exact text of edge values, then sweeps hold thousands of generated values against another
 * answer: std::from_chars for reading back, std::strtod for decimals, and a slow reference for
 * fixed digits. The generators have fixed seeds, so a rerun meets the same values. Where the sign
 * of zero matters, doubles are compared by their bits, since -0.0 == 0.0.
 */
#include "support/number_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vantu::support {
namespace {

// A double and the exact text expected of it, shared by the tables for showDouble, its open
// interval form and positionalText.
struct ShowCase {
  double value;
  const char* text;
};

// The table has values on both sides of each change of layout: 9999999.999999998 is written
// plainly and 1.0e7 with an exponent, 0.1 plainly and the double below it as 9.999999999999999e-2.
// Negative zero keeps its sign, NaN shows none.
TEST(NumberText, StandardTextOfDoubles) {
  const double inf = std::numeric_limits<double>::infinity();
  const ShowCase cases[] = {
      {1.0, "1.0"},
      {0.5, "0.5"},
      {2.0, "2.0"},
      {0.25, "0.25"},
      {100.0, "100.0"},
      {123.456, "123.456"},
      {1234567.0, "1234567.0"},
      {1000000.0, "1000000.0"},
      {0.1, "0.1"},
      {9999999.999999998, "9999999.999999998"},
      {0.09999999999999999, "9.999999999999999e-2"},
      {0.05, "5.0e-2"},
      {1.0e7, "1.0e7"},
      {12345678.9, "1.23456789e7"},
      {1.0e21, "1.0e21"},
      {1.0e-7, "1.0e-7"},
      {-2.5, "-2.5"},
      {-0.05, "-5.0e-2"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5.0e-324, "5.0e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {2.0 / 3.0, "0.6666666666666666"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
  };
  for (const ShowCase& c : cases) EXPECT_EQ(showDouble(c.value), c.text) << c.text;
}

TEST(NumberText, ShortestDigitsAndExponent) {
  // The exponent is the power of ten of the first digit, so "15" with exponent -3 stands for
  // 1.5e-3; the sign is kept apart from the digits.
  const ShortestDigits oneAndAHalf = shortestDigits(-1.5e-3);
  EXPECT_TRUE(oneAndAHalf.negative);
  EXPECT_EQ(oneAndAHalf.digits, "15");
  EXPECT_EQ(oneAndAHalf.exponent, -3);
  const ShortestDigits zero = shortestDigits(0.0);
  EXPECT_FALSE(zero.negative);
  EXPECT_EQ(zero.digits, "0");
  EXPECT_EQ(zero.exponent, 0);
  EXPECT_EQ(shortestDigits(1.0e300).exponent, 300);
}

// Zero is not among the values picked here, because its digits "0" would break the callers' checks
// that the digits neither begin nor end with '0'.
std::vector<double> spreadOfDoubles() {
  std::vector<double> values;
  for (int e = -30; e <= 30; ++e) {
    const double p = std::pow(10.0, e);
    // The doubles next to a power of ten need many digits where the power needs one: around 1.0
    // they are 0.9999999999999999 and 1.0000000000000002.
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308), 3 * p, -p});
  }
  values.insert(values.end(), {std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::epsilon()});
  std::mt19937_64 random(20240607);
  while (values.size() < 20000) {
    // Random bits reach all magnitudes, subnormal ones too. About one pattern in 2048 is an
    // infinity or a NaN and is dropped, so the loop goes by the size reached, not by the number of
    // draws.
    const double x = std::bit_cast<double>(random());
    if (std::isfinite(x)) values.push_back(x);
  }
  return values;
}

TEST(NumberText, TextReadsBackAsTheSameDoubleAndHasTheStandardLayout) {
  for (double x : spreadOfDoubles()) {
    const std::string text = showDouble(x);
    double back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(error, std::errc()) << text;
    // from_chars stops without an error at the first character it cannot use, so only the end
    // pointer shows that the whole text is a number.
    ASSERT_EQ(end, text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(x)) << text;

    const double magnitude = std::fabs(x);
    const bool fixed = magnitude >= 0.1 && magnitude < 1e7;
    ASSERT_EQ(text.find('e') == std::string::npos, fixed) << text;
    ASSERT_NE(text.find('.'), std::string::npos) << text;
    const ShortestDigits digits = shortestDigits(x);
    // A zero in front would make the exponent wrong, and one at the back would mean the digits are
    // not the shortest: 100.0 is "1" with exponent 2.
    ASSERT_NE(digits.digits.front(), '0') << text;
    ASSERT_NE(digits.digits.back(), '0') << text;
  }
}

// Random texts of the decimal grammar: signs, leading zeros, long digit runs, fractions
// with and without digits, exponents near and far beyond the range of doubles.
std::vector<std::string> randomDecimalTexts(std::size_t count) {
  std::mt19937_64 random(20240611);
  const auto below = [&random](std::uint64_t n) { return random() % n; };
  const auto digits = [&](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('0' + below(10));
    return text;
  };
  std::vector<std::string> texts;
  while (texts.size() < count) {
    std::string text;
    switch (below(3)) {
      case 0: text += '-'; break;
      case 1: text += '+'; break;
      default: break;
    }
    if (below(4) == 0) text += std::string(below(5), '0');
    // Mostly 1 to 17 digits, but in a quarter of the texts up to 40, more than a 64-bit integer
    // can hold. There is at least one digit before the point, so ".5" is not generated.
    text += digits(1 + below(below(4) == 0 ? 40 : 17));
    if (below(2)) {
      text += '.';
      if (below(8)) text += digits(1 + below(below(4) == 0 ? 40 : 17));
    }
    if (below(2)) {
      text += below(2) ? 'e' : 'E';
      switch (below(3)) {
        case 0: text += '-'; break;
        case 1: text += '+'; break;
        default: break;
      }
      // Four kinds of exponent: one or two digits; 290 to 334, around the largest double or, with
      // a minus, the smallest; up to 25 digits, which can overflow any built-in integer while
      // being read; and 0 to 22, the powers of ten that a double holds exactly.
      switch (below(4)) {
        case 0: text += digits(1 + below(2)); break;
        case 1: text += std::to_string(290 + below(45)); break;
        case 2: text += digits(1 + below(25)); break;
        default: text += std::to_string(below(23)); break;
      }
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

TEST(DecimalToDouble, GivesTheDoubleOfStrtodForEveryText) {
  for (const std::string& text : randomDecimalTexts(300000)) {
    const double expected = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(decimalToDouble(text)), std::bit_cast<std::uint64_t>(expected)) << text;
  }
}

TEST(DecimalToDouble, RangeEdgesAndSigns) {
  const double inf = std::numeric_limits<double>::infinity();
  // The rows sit close to where the result changes. 1.7976931348623159e308 is past the halfway
  // point above the largest double and becomes infinity, while 2e-324 is less than half the
  // smallest double and becomes zero. 9007199254740993 is 2^53 + 1, a tie that goes to the even
  // neighbour. The exponent alone does not decide the range: 1e-37 written out with e+340 is
  // 1e303.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"-0.000e999999", -0.0},
      {"1.", 1.0},
      {"+1.e5", 1e5},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1.7976931348623159e308", inf},
      {"-1e309", -inf},
      {"1e99999999999999999999", inf},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"2e-324", 0.0},
      {"-1e-400", -0.0},
      {"0.0000000000000000000000000000000000001e-300", 0.0},
      {"0.0000000000000000000000000000000000001e+340", 1e303},
      {"9007199254740993", 9007199254740992.0},
      {"123456789012345", 123456789012345.0},
      {"0.1", 0.1},
      {"1e22", 1e22},
      {"1e23", 1e23},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(decimalToDouble(c.text)), std::bit_cast<std::uint64_t>(c.value)) << c.text;
  }
}

TEST(DigitsValue, ExactUpToTheLimit) {
  EXPECT_EQ(digitsValue("0"), 0u);
  EXPECT_EQ(digitsValue("000123"), 123u);
  EXPECT_EQ(digitsValue(""), 0u);
  EXPECT_EQ(digitsValue("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  // One above the largest 64-bit value, differing only in the last digit, so the overflow shows
  // only when that digit is added. The limit itself is still accepted.
  EXPECT_EQ(digitsValue("18446744073709551616"), std::nullopt);
  EXPECT_EQ(digitsValue("9223372036854775807", 9223372036854775807u), 9223372036854775807u);
  EXPECT_EQ(digitsValue("9223372036854775808", 9223372036854775807u), std::nullopt);
  EXPECT_EQ(digitsValue("1000", 1000), 1000u);
  EXPECT_EQ(digitsValue("1001", 1000), std::nullopt);
  EXPECT_EQ(digitsValue("7", 5), std::nullopt);
  EXPECT_EQ(digitsValue("0000000000000000000000000007", 7), 7u);

  EXPECT_EQ(digitsModulo2To32("4294967295"), 4294967295u);
  EXPECT_EQ(digitsModulo2To32("4294967296"), 0u);
  // 4294967306 is 2^32 + 10, so 10 is left; this function wraps where digitsValue gives nullopt.
  EXPECT_EQ(digitsModulo2To32("4294967306"), 10u);
  EXPECT_EQ(digitsModulo2To32("000000000000000000000000000042"), 42u);
}

// 1e23 lies exactly halfway between two doubles and reads back as the lower one only by the tie
// rule. The default interval accepts that and gives "1.0e23", while the open one needs the 16
// digits of 9.999999999999999e22.
TEST(NumberText, OpenIntervalDigitsStayOffTheEndsOfTheRoundingInterval) {
  // Where a shortest string that reads back lies exactly on an end of the interval, the
  // open interval asks for the digits inside it; elsewhere the two agree.
  const ShowCase cases[] = {
      {1.0e23, "9.999999999999999e22"},
      {5.0e22, "4.9999999999999996e22"},
      {7.0e22, "7.0000000000000004e22"},  // on the lower end
      {2.0e23, "1.9999999999999998e23"},
      {8.0e23, "7.999999999999999e23"},
      {1.0e22, "1.0e22"},
      {9223372036854775808.0, "9.223372036854776e18"},
      {89476238070273.625, "8.947623807027363e13"},  // a tie of two shortest strings: the upper
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {5.0e-324, "5.0e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {-1.0e23, "-9.999999999999999e22"},
      {-0.0, "-0.0"},
  };
  for (const ShowCase& c : cases) EXPECT_EQ(showDouble(c.value, RoundingInterval::Open), c.text) << c.text;
  // The default answers for two rows of the table. 89476238070273.625 is equally far from the
  // texts ending in 73.62 and 73.63, and both read back: the default gives the lower, the open
  // interval the upper.
  EXPECT_EQ(showDouble(1.0e23), "1.0e23");
  EXPECT_EQ(showDouble(89476238070273.625), "8.947623807027362e13");

  for (double x : spreadOfDoubles()) {
    const std::string text = showDouble(x, RoundingInterval::Open);
    double back = 0;
    // The result needs no check of its own: on failure from_chars leaves back at 0, which matches
    // none of the values.
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(x)) << text;
    const ShortestDigits open = shortestDigits(x, RoundingInterval::Open);
    const ShortestDigits readsBack = shortestDigits(x);
    // The open interval lies inside the default one, so it can need more digits but not fewer.
    ASSERT_GE(open.digits.size(), readsBack.digits.size()) << text;
    ASSERT_NE(open.digits.back(), '0') << text;
  }
}

TEST(NumberText, PositionalTextOfDoubles) {
  const double inf = std::numeric_limits<double>::infinity();
  const ShowCase cases[] = {
      {0.5, "0.5"},
      {1.0, "1.0"},
      {2.0, "2.0"},
      {-2.0, "-2.0"},
      {100.0, "100.0"},
      {0.001, "0.001"},
      {0.01, "0.01"},
      {0.75, "0.75"},
      {1.0e-7, "0.0000001"},
      {1.0e21, "1000000000000000000000.0"},
      {1.0e22, "10000000000000000000000.0"},
      {1.0e23, "100000000000000000000000.0"},  // the shortest digits, not the binary value
      {1.0 / 3.0, "0.3333333333333333"},
      {123.456, "123.456"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
  };
  for (const ShowCase& c : cases) EXPECT_EQ(positionalText(c.value), c.text) << c.text;
  // The single digit 5 stands at the 324th place after the point, behind 323 zeros.
  EXPECT_EQ(positionalText(5.0e-324), "0." + std::string(323, '0') + "5");
  std::string row = "score ";
  appendPositionalText(row, 0.25);
  EXPECT_EQ(row, "score 0.25");
}

TEST(NumberText, PositionalTextReadsBackWithoutExponent) {
  for (double x : spreadOfDoubles()) {
    const std::string text = positionalText(x);
    double back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(error, std::errc()) << text;
    ASSERT_EQ(end, text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(x)) << text;
    ASSERT_EQ(text.find('e'), std::string::npos) << text;
    const std::size_t point = text.find('.');
    ASSERT_NE(point, std::string::npos) << text;
    ASSERT_LT(point + 1, text.size()) << text;
  }
}

TEST(NumberText, FixedDigitsRoundTheShortestDigitsHalfToEven) {
  // The text is a std::string because some rows build it; a const char* into such a temporary
  // would dangle.
  struct Case {
    double value;
    int digits;
    std::string text;
  };
  // Rounding starts from the shortest decimal digits, not from the binary value. 2.675 is stored
  // slightly below its text, yet counts as an exact half, and the odd 7 goes up to 2.68; 0.125
  // keeps its even 2 and gives 0.12. A value rounded to nothing keeps its sign, as in "-0.00".
  const Case cases[] = {
      {0.125, 8, "0.12500000"},
      {5.0e-9, 8, "0.00000000"},  // exactly half, the kept 0 is even
      {1.5e-8, 8, "0.00000002"},
      {1.0e-25, 20, "0." + std::string(20, '0')},
      {0.1, 20, "0.1" + std::string(19, '0')},
      {4.5e-20, 20, "0.00000000000000000004"},
      {9.5e-20, 20, "0.00000000000000000010"},
      {0.01518423611712699, 20, "0.01518423611712699000"},
      {2.675, 2, "2.68"},
      {0.125, 2, "0.12"},
      {-0.001, 2, "-0.00"},
      {99.995, 2, "100.00"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {0.7, 0, "1"},
      {9.96, 1, "10.0"},
      {123.456, 0, "123"},
      {1.0e22, 2, "1" + std::string(22, '0') + ".00"},
      {0.0, 8, "0.00000000"},
      {-0.0, 2, "-0.00"},
      {std::numeric_limits<double>::quiet_NaN(), 8, "NaN"},
      {-std::numeric_limits<double>::infinity(), 20, "-Infinity"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixedDigitsText(c.value, c.digits), c.text) << c.value;
    std::string row = "row\t";
    appendFixedDigits(row, c.value, c.digits);
    EXPECT_EQ(row, "row\t" + c.text) << c.value;
  }
}

// Fixed digits the long way: the shortest digits laid out at their places, cut after the
// wanted fractional digit, rounded half to even by the digits cut off.
std::string referenceFixedDigits(double x, std::int64_t fractionalDigits) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  // A negative count is taken as 0 and one above the maximum as the maximum.
  const auto fraction = static_cast<std::size_t>(std::clamp<std::int64_t>(fractionalDigits, 0, kMaxFractionalDigits));
  const ShortestDigits shortest = shortestDigits(x);
  // The number of digits before the decimal point, negative when zeros follow the point first:
  // 123.456 gives 3, and 0.001 gives -2, so its placed digits are "001".
  const int point = shortest.digits == "0" ? 0 : shortest.exponent + 1;
  const std::string placed = std::string(static_cast<std::size_t>(std::max(-point, 0)), '0') + shortest.digits;
  std::size_t integer = static_cast<std::size_t>(std::max(point, 0));
  std::string kept = placed.substr(0, std::min(integer + fraction, placed.size()));
  kept.resize(integer + fraction, '0');
  const std::string dropped = placed.size() > kept.size() ? placed.substr(kept.size()) : "";
  // An exact half, a 5 with nothing but zeros after it, goes up only if the last kept digit is
  // odd. With nothing kept the digit counts as an even 0: 0.5 at no digits drops "5" and stays
  // "0".
  const bool up = !dropped.empty() &&
                  (dropped[0] > '5' || (dropped[0] == '5' && (dropped.find_first_not_of('0', 1) != std::string::npos ||
                                                              (!kept.empty() && (kept.back() - '0') % 2 == 1))));
  if (up) {
    std::size_t at = kept.size();
    while (at > 0 && kept[at - 1] == '9') kept[--at] = '0';
    // The carry ran through every kept digit, or none was kept, so a new leading 1 lengthens the
    // integer part. 99.995 at 2 digits keeps "9999" and drops "5"; the nines become zeros, then
    // "10000" with 3 integer digits gives "100.00".
    if (at == 0) {
      kept.insert(kept.begin(), '1');
      ++integer;
    } else {
      ++kept[at - 1];
    }
  }
  // signbit also sees the sign of -0.0, which x < 0 would miss.
  std::string text = std::signbit(x) ? "-" : "";
  text += integer == 0 ? std::string("0") : kept.substr(0, integer);
  if (fraction > 0) text += "." + kept.substr(integer);
  return text;
}

// Edge values and many random doubles (random bits, and decimals near the halfway points
// of the digits kept) at every count of digits that matters: the text of the reference,
// appended or written within its bound.
TEST(NumberText, FixedDigitsAreThoseOfTheLongWay) {
  std::vector<double> values = {0.0, -0.0, 1.0, 0.5, 9.5, 99.5, 999.9999999995, 0.999999995, 9.99999999999999e-21,
                                5e-21, 4.9999999999999996e-21, 1e23, 123456789012345678.0,
                                std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    const double bits = std::bit_cast<double>(random());
    if (!std::isnan(bits)) values.push_back(bits);
    // The added 5e-9 is half a unit of the eighth fractional digit, which brings many values close
    // to a tie at 8 digits.
    const double decimal = double(random() % 2000001) / std::pow(10.0, double(random() % 24)) + 5e-9 * double(random() % 3);
    values.push_back(random() % 2 ? decimal : -decimal);
  }
  std::array<char, fixedDigitsTextBound(kMaxFractionalDigits) + 1> room;
  // The first and the last count lie outside the accepted range and must act like its ends; 330
  // goes past the 324 places of the smallest double.
  for (const std::int64_t digits : {std::int64_t{-3}, std::int64_t{0}, std::int64_t{1}, std::int64_t{2},
                                    std::int64_t{8}, std::int64_t{17}, std::int64_t{20}, std::int64_t{330},
                                    kMaxFractionalDigits, kMaxFractionalDigits + 50}) {
    for (const double value : values) {
      const std::string expected = referenceFixedDigits(value, digits);
      std::string row = "row\t";
      appendFixedDigits(row, value, digits);
      ASSERT_EQ(row, "row\t" + expected) << value << " at " << digits;
      // This element lies beyond the largest bound, so a changed '#' shows that the text was
      // written too far.
      room.back() = '#';
      const char* const end = writeFixedDigits(room.data(), value, digits);
      ASSERT_EQ(std::string(const_cast<const char*>(room.data()), end), expected) << value << " at " << digits;
      ASSERT_LE(std::size_t(end - room.data()), fixedDigitsTextBound(digits));
      ASSERT_EQ(room.back(), '#');
    }
  }
}

}  // namespace
}  // namespace vantu::support
