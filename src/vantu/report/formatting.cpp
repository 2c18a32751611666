#include "vantu/report/formatting.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/number_text.hpp"
#include "vantu/evaluation/bootstrap_bounds.hpp"

namespace vantu {
namespace {

constexpr double kPercentageFactor = 100.0;

// Two digits fewer for a percentage, never below zero; safe for any count.
std::int64_t percentageDigits(std::int64_t digits) { return digits <= 2 ? 0 : digits - 2; }

// The fractional digits at which the bound shows two significant digits:
// max(0, 1 − ⌊ln b / ln 10⌋). Empty when that is not a finite count (b = 0, b < 0 or NaN).
std::optional<std::int64_t> boundDigits(double bound) {
  if (std::isnan(bound) || bound <= 0.0) return std::nullopt;
  const double digits = 1.0 - std::floor(std::log(bound) / std::log(10.0));
  if (digits <= 0.0) return 0;  // also for an infinite bound
  return static_cast<std::int64_t>(digits);
}

// The fractional digits of the value's shortest text, which show it exactly: the digits
// used when the bound gives none (an interval of one point, or of NaN values).
std::int64_t exactFractionalDigits(double value) {
  if (!std::isfinite(value) || value == 0.0) return 0;
  const support::ShortestDigits shortest = support::shortestDigits(value);
  const std::int64_t digitCount = static_cast<std::int64_t>(shortest.digits.size());
  return std::max<std::int64_t>(0, digitCount - 1 - shortest.exponent);
}

std::string withBound(std::int64_t digits, bool asPercentage, double value, double bound) {
  if (asPercentage) {
    const std::int64_t shown = percentageDigits(digits);
    return fixedPointText(value * kPercentageFactor, shown) + "±" +
           fixedPointText(bound * kPercentageFactor, shown);
  }
  return fixedPointText(value, digits) + "±" + fixedPointText(bound, digits);
}

}  // namespace

std::string fixedPointText(double x, std::int64_t digits) { return support::fixedDigitsText(x, digits); }

std::string standardText(double x) { return support::showDouble(x); }

std::string formatNumberWithBound(std::optional<std::int64_t> digits, bool asPercentage,
                                  double value, std::optional<double> bound) {
  if (!bound) {
    if (!digits) return standardText(value);
    if (asPercentage) return fixedPointText(value * kPercentageFactor, percentageDigits(*digits));
    return fixedPointText(value, *digits);
  }
  const std::int64_t fromBound = boundDigits(*bound).value_or(exactFractionalDigits(value));
  const std::int64_t used = digits ? std::min(*digits, fromBound) : fromBound;
  return withBound(used, asPercentage, value, *bound);
}

std::string formatMetricValueWith(std::optional<std::int64_t> digits, bool asPercentage,
                                  const MetricResult& result) {
  return std::visit(
      [&](const auto& run) -> std::string {
        using Run = std::decay_t<decltype(run)>;
        if constexpr (std::is_same_v<Run, SimpleRun>) {
          return formatNumberWithBound(digits, asPercentage, run.value, std::nullopt);
        } else {
          static_assert(std::is_same_v<Run, BootstrapResampling>);
          // No samples, no interval: shown as an unknown value with an unknown bound.
          if (run.values.empty()) return formatNumberWithBound(digits, asPercentage, NAN, NAN);
          const auto [lower, upper] = confidenceBounds(defaultConfidenceLevel, run.values);
          return formatNumberWithBound(digits, asPercentage, (lower + upper) / 2.0,
                                       (upper - lower) / 2.0);
        }
      },
      result);
}

std::string formatMetricValue(const FormattingOptions& options, const MetricResult& result) {
  std::optional<std::int64_t> digits;
  if (options.decimalPlaces) digits = *options.decimalPlaces;
  return formatMetricValueWith(digits, options.asPercentage, result);
}

}  // namespace vantu
