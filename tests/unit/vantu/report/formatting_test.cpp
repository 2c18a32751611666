/*
 * Tests the conversion of metric values to text in layers: rounding to a given number of decimals,
 * the standard form of a double, and the formatter for a single value or a set of bootstrap
 * samples. Bootstrap samples are reduced to an interval, which is printed as its middle and half
 * width. Most formatter tests hand tables of ResultCase to expectAll; the last one goes through
 * FormattingOptions instead.
 */
#include "vantu/report/formatting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantu {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The extremes catch arithmetic done on the digit count before it is limited: taking two digits
// off the least int64_t for a percentage would overflow.
constexpr std::int64_t kMinDigits = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxDigits = std::numeric_limits<std::int64_t>::max();

TEST(FixedPointText, RoundsTheShortestDigitsWithTiesToEven) {
  // Ties go by the last kept digit: 0.125 to two places keeps the even 2 and gives 0.12, while
  // 0.375 moves from the odd 7 to 0.38. A negative digit count acts as 0, so 2.5 with -3 gives
  // "2".
  struct Case {
    double value;
    std::int64_t digits;
    std::string expected;
  } cases[] = {
      {2.675, 2, "2.68"},  // a tie on the digits "2675"; the binary value lies below it
      {0.15, 1, "0.2"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {1.005, 2, "1.00"},
      {9.996, 2, "10.00"},  // the carry runs out of the first digit
      {0.05, 1, "0.0"},
      {0.25, 1, "0.2"},
      {0.35, 1, "0.4"},
      {-0.25, 1, "-0.2"},
      {0.5, 0, "0"},  // a tie with no kept digit rounds down
      {1.5, 0, "2"},
      {2.5, 0, "2"},
      {0.96, 0, "1"},
      {0.0123, 2, "0.01"},
      {2.0 / 3.0, 3, "0.667"},
      {2.5, -3, "2"},
      {-0.001, 2, "-0.00"},
      {-0.0, 1, "-0.0"},
      {0.0, 3, "0.000"},
      {0.1, 20, "0.10000000000000000000"},
      {123456.0, 0, "123456"},
      {1e21, 1, "1000000000000000000000.0"},
      {0.0051, 2, "0.01"},  // a five followed by more digits rounds up
      {std::nan(""), 2, "NaN"},
      {kInf, 2, "Infinity"},
      {-kInf, 0, "-Infinity"},
      {0.75, kMinDigits, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixedPointText(c.value, c.digits), c.expected) << c.value << " with " << c.digits;
  }
}

TEST(FixedPointText, HugeDigitCountsAreCutToTheLimit) {
  const std::string text = fixedPointText(0.5, kMaxDigits);
  // The 2 is for the leading "0.".
  EXPECT_EQ(text.size(), 2 + static_cast<std::size_t>(kMaxFractionalDigits));
  EXPECT_EQ(text.substr(0, 4), "0.50");
  // The smallest double still shows its digit within the limit.
  EXPECT_NE(fixedPointText(5e-324, kMaxDigits).find('5'), std::string::npos);
}

TEST(StandardText, UsesFixedNotationOnlyFromATenthBelowTenMillion) {
  // The choice goes by magnitude, so -0.5 is fixed like 0.5. Zero is fixed too, although it lies
  // below a tenth.
  struct Case {
    double value;
    std::string expected;
  } cases[] = {
      {0.0, "0.0"},           {1.0, "1.0"},          {0.1, "0.1"},
      {2.0 / 3.0, "0.6666666666666666"},             {100.0, "100.0"},
      {9999999.0, "9999999.0"}, {1.0e7, "1.0e7"},    {12345678.9, "1.23456789e7"},
      {0.05, "5.0e-2"},       {0.0123, "1.23e-2"},   {-0.5, "-0.5"},
      {-0.0, "-0.0"},         {std::nan(""), "NaN"}, {-kInf, "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(standardText(c.value), c.expected) << c.value;
}

struct ResultCase {
  MetricResult result;
  std::optional<std::int64_t> digits;
  bool asPercentage;
  std::string expected;
};

void expectAll(const std::vector<ResultCase>& cases) {
  for (const ResultCase& c : cases) {
    EXPECT_EQ(formatMetricValueWith(c.digits, c.asPercentage, c.result), c.expected)
        << "digits " << (c.digits ? std::to_string(*c.digits) : "absent") << ", percentage "
        << c.asPercentage << ", expected " << c.expected;
  }
}

TEST(FormatMetricValue, SimpleRun) {
  const SimpleRun value{0.7523};
  // The precision counts decimals of the unscaled value, and a percentage uses up two: 4 gives
  // 75.23, 3 gives 75.2, and 1 would leave -1, which acts as 0 and gives 75.
  expectAll({
      {value, std::nullopt, false, "0.7523"},
      {value, std::nullopt, true, "0.7523"},  // the percentage needs a precision
      {value, 2, false, "0.75"},
      {value, 0, false, "1"},
      {value, 4, true, "75.23"},
      {value, 3, true, "75.2"},
      {value, 1, true, "75"},
      {value, kMinDigits, true, "75"},
      {SimpleRun{std::nan("")}, std::nullopt, false, "NaN"},
      {SimpleRun{std::nan("")}, 2, false, "NaN"},
      {SimpleRun{-kInf}, 3, true, "-Infinity"},
  });
}

// Two samples: the interval runs from the smaller to the larger.
BootstrapResampling interval(double lower, double upper) { return {{upper, lower}}; }

TEST(FormatMetricValue, BootstrapShowsTheMiddleAndHalfWidth) {
  // Without a precision the half width gets two significant digits and the middle the same
  // decimals: 0.123 to 0.456 has 0.2895 and 0.1665, shown as 0.29±0.17. In doubles 0.80 - 0.70 is
  // a little over 0.1, so at one decimal its half is no tie and rounds up to 0.1.
  expectAll({
      {interval(0.70, 0.80), std::nullopt, false, "0.750±0.050"},
      {interval(0.70, 0.80), 2, false, "0.75±0.05"},
      {interval(0.70, 0.80), 5, false, "0.750±0.050"},  // a precision never adds digits
      {interval(0.70, 0.80), 1, false, "0.8±0.1"},
      {interval(0.70, 0.80), std::nullopt, true, "75.0±5.0"},
      {interval(0.70, 0.80), 2, true, "75±5"},
      {interval(0.50, 0.52), std::nullopt, false, "0.510±0.010"},
      {interval(0.123, 0.456), std::nullopt, false, "0.29±0.17"},
      {interval(0.123, 0.456), std::nullopt, true, "29±17"},
      {interval(10, 13), std::nullopt, false, "11.5±1.5"},
      {interval(100, 130), std::nullopt, false, "115±15"},
      {interval(0, kInf), std::nullopt, false, "Infinity±Infinity"},
  });
}

TEST(FormatMetricValue, BootstrapUsesTheConfidenceInterval) {
  // 40 samples 1..40: the interval 2..39 drops the smallest and the largest (1..40 would
  // show 20±20).
  BootstrapResampling samples;
  for (int i = 40; i >= 1; --i) samples.values.push_back(i);
  // The middle 20.5 and the half width 18.5 are both ties and go to the even 20 and 18.
  expectAll({{samples, std::nullopt, false, "20±18"}});
}

TEST(FormatMetricValue, BootstrapWithoutAWidthShowsTheValueExactly) {
  // A zero width gives no digit to round at, so the middle keeps its shortest digits and the zeros
  // match their number; a given precision still cuts both. No samples at all give NaN.
  expectAll({
      {BootstrapResampling{{0.7523}}, std::nullopt, false, "0.7523±0.0000"},
      {BootstrapResampling{{0.7523}}, std::nullopt, true, "75.23±0.00"},
      {BootstrapResampling{{0.7523}}, 2, false, "0.75±0.00"},
      {BootstrapResampling{{3.0, 3.0}}, std::nullopt, false, "3±0"},
      {BootstrapResampling{{std::nan(""), std::nan("")}}, std::nullopt, false, "NaN±NaN"},
      {BootstrapResampling{}, 2, false, "NaN±NaN"},
  });
}

// Intervals with an infinite or undefined end have no finite width; they still print, as
// the words of their values, whatever the digits and the percentage flag.
TEST(FormatMetricValue, BootstrapWithNonFiniteEndsNeverFails) {
  // Infinity plus -Infinity is NaN, so the middle is undefined while the width is infinite. With
  // two equal infinities it is the difference that is NaN.
  const BootstrapResampling unbounded{{kInf, -kInf}};
  const BootstrapResampling infinite{{kInf, kInf}};
  const BootstrapResampling withNaN{{std::nan(""), 0.5}};
  expectAll({
      {unbounded, std::nullopt, false, "NaN±Infinity"},
      {unbounded, 2, true, "NaN±Infinity"},
      {infinite, std::nullopt, false, "Infinity±NaN"},
      {infinite, 3, true, "Infinity±NaN"},
      {BootstrapResampling{{-kInf, -kInf}}, std::nullopt, false, "-Infinity±NaN"},
      {withNaN, std::nullopt, false, "NaN±NaN"},
      {withNaN, kMinDigits, true, "NaN±NaN"},
      {BootstrapResampling{}, std::nullopt, true, "NaN±NaN"},
  });
}

TEST(FormatMetricValue, ReadsTheFormattingOptions) {
  FormattingOptions options;
  options.decimalPlaces = 4;
  options.asPercentage = true;
  EXPECT_EQ(formatMetricValue(options, SimpleRun{0.7523}), "75.23");
  EXPECT_EQ(formatMetricValue(FormattingOptions{}, SimpleRun{0.7523}), "0.7523");
}

}  // namespace
}  // namespace vantu
