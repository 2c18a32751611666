#include "support/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vantu::support {
namespace {

struct ShowCase {
  double value;
  const char* text;
};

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

std::vector<double> spreadOfDoubles() {
  std::vector<double> values;
  for (int e = -30; e <= 30; ++e) {
    const double p = std::pow(10.0, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308), 3 * p, -p});
  }
  values.insert(values.end(), {std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::epsilon()});
  std::mt19937_64 random(20240607);
  while (values.size() < 20000) {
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
    ASSERT_EQ(end, text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(x)) << text;

    const double magnitude = std::fabs(x);
    const bool fixed = magnitude >= 0.1 && magnitude < 1e7;
    ASSERT_EQ(text.find('e') == std::string::npos, fixed) << text;
    ASSERT_NE(text.find('.'), std::string::npos) << text;
    const ShortestDigits digits = shortestDigits(x);
    ASSERT_NE(digits.digits.front(), '0') << text;
    ASSERT_NE(digits.digits.back(), '0') << text;
  }
}

}  // namespace
}  // namespace vantu::support
