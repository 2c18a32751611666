#pragma once

// The printed forms of metric values: the fixed-point text of a double (the program's
// "%.*f", rounding on the shortest decimal digits), the standard text of a double, and
// the text of a metric result under the formatting options: fractional digits,
// percentage, and for bootstrap results the middle of the interval with "±" and its
// half-width.

#include <cstdint>
#include <optional>
#include <string>

#include "support/number_text.hpp"
#include "vantu/results.hpp"

namespace vantu {

// The most fractional digits ever written (support::fixedDigitsText).
using support::kMaxFractionalDigits;

// x with exactly `digits` fractional digits (none for a negative count), rounded on its
// shortest round-trip digits with ties to the even digit: 2.675 → "2.68", 0.125 → "0.12",
// -0.001 → "-0.00"; "NaN", "Infinity", "-Infinity" whatever the digits
// (support::fixedDigitsText).
std::string fixedPointText(double x, std::int64_t digits);

// The shortest round-trip text: "0.75", "100.0", "1.0e7", "5.0e-2", "-0.0", "NaN".
std::string standardText(double x);

// A value with an optional half-width `bound`. Without a bound: the standard text when no
// digits are asked for (the percentage flag is then not applied), else the fixed-point
// text of the value (times 100 with two digits fewer as a percentage). With a bound, both
// are written with the digits at which the bound shows two significant digits (never
// more than asked for), joined by "±".
std::string formatNumberWithBound(std::optional<std::int64_t> digits, bool asPercentage,
                                  double value, std::optional<double> bound);

// A simple run as its value; bootstrap results as the middle of their 0.95 confidence
// interval with the half-width as the bound.
std::string formatMetricValueWith(std::optional<std::int64_t> digits, bool asPercentage,
                                  const MetricResult& result);

std::string formatMetricValue(const FormattingOptions& options, const MetricResult& result);

}  // namespace vantu
