#include "support/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace vantu::support {

ShortestDigits shortestDigits(double finiteValue) {
  if (!std::isfinite(finiteValue)) throw std::invalid_argument("shortestDigits: value is not finite");
  ShortestDigits result;
  result.negative = std::signbit(finiteValue);
  const double magnitude = std::fabs(finiteValue);
  // Shortest round-trip scientific form: "d.ddde+XX" or "de-XX" ("0e+00" for zero).
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                          std::chars_format::scientific);
  if (error != std::errc()) throw std::logic_error("shortestDigits: to_chars failed");
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') result.digits.push_back(c);
  }
  std::string_view exponentText = text.substr(e + 1);
  if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), result.exponent);
  return result;
}

std::string showDouble(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  const ShortestDigits shortest = shortestDigits(x);
  // |x| = 0.d1d2...dn × 10^(exponent + 1); zero (digits "0") gives "0.0" or "-0.0".
  return decimalText(shortest.negative, shortest.digits, shortest.exponent + 1);
}

std::string decimalText(bool negative, std::string_view digits, std::int64_t pointPosition) {
  std::string out = negative ? "-" : "";
  if (pointPosition < 0 || pointPosition > 7) {
    out += digits[0];
    out += '.';
    if (digits.size() > 1) {
      out += digits.substr(1);
    } else {
      out += '0';
    }
    out += 'e';
    out += std::to_string(pointPosition - 1);
    return out;
  }
  // Number of digits before the decimal point.
  const auto integerDigits = static_cast<std::size_t>(pointPosition);
  if (integerDigits == 0) {
    out += "0.";
    out += digits;
  } else if (digits.size() <= integerDigits) {
    out += digits;
    out.append(integerDigits - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, integerDigits);
    out += '.';
    out += digits.substr(integerDigits);
  }
  return out;
}

}  // namespace vantu::support
