#include "support/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "support/fatal.hpp"

namespace vantu::support {

ShortestDigits shortestDigits(double finiteValue) {
  if (!std::isfinite(finiteValue)) fatal("shortestDigits: value is not finite");
  ShortestDigits result;
  result.negative = std::signbit(finiteValue);
  const double magnitude = std::fabs(finiteValue);
  // Shortest round-trip scientific form: "d.ddde+XX" or "de-XX" ("0e+00" for zero).
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                          std::chars_format::scientific);
  if (error != std::errc()) fatal("shortestDigits: to_chars failed");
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

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitRunEnd(std::string_view text, std::size_t position) {
  while (position < text.size() && isDigit(text[position])) ++position;
  return position;
}

// The powers of ten that a double holds exactly: 10^k = 5^k · 2^k, and 5^k fits in the
// 53-bit mantissa up to k = 22.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPowerOfTen = 22;
// At most 15 significant digits: the digits as an integer stay below 2^53.
constexpr int kMaxExactDigits = 15;

// The value of an unsigned number whose significant digits and power of ten are both
// exact in a double: then one multiplication or division, which IEEE rounds correctly,
// gives the correctly rounded value. Nothing for the other numbers (more digits, a
// larger power of ten).
std::optional<double> exactlyRoundedShortDecimal(std::string_view number) {
  std::size_t position = 0;
  std::uint64_t digits = 0;
  int significantDigits = 0;
  int exponent = 0;
  bool inFraction = false;
  for (; position < number.size() && number[position] != 'e' && number[position] != 'E'; ++position) {
    const char c = number[position];
    if (c == '.') {
      inFraction = true;
      continue;
    }
    if (digits != 0 || c != '0') {  // leading zeros are not significant
      if (++significantDigits > kMaxExactDigits) return std::nullopt;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (inFraction) --exponent;
  }
  if (position < number.size()) {  // the exponent part
    ++position;
    const bool negativeExponent = number[position] == '-';
    if (number[position] == '+' || number[position] == '-') ++position;
    const std::optional<std::uint64_t> written = digitsValue(number.substr(position), 1000);
    if (!written) return std::nullopt;
    exponent += negativeExponent ? -static_cast<int>(*written) : static_cast<int>(*written);
  }
  if (digits == 0) return 0.0;
  if (exponent < -kMaxExactPowerOfTen || exponent > kMaxExactPowerOfTen) return std::nullopt;
  const double value = static_cast<double>(digits);
  return exponent < 0 ? value / kExactPowersOfTen[-exponent] : value * kExactPowersOfTen[exponent];
}

// Whether an unsigned number beyond the range of doubles is too large rather than too
// small: the decimal exponent of its first significant digit is not negative.
bool beyondTheLargest(std::string_view number) {
  // Far beyond any exponent that still matters, and far from overflowing the sum below.
  constexpr std::uint64_t kExponentLimit = std::uint64_t{1} << 62;
  std::size_t i = 0;
  while (i < number.size() && number[i] == '0') ++i;
  const std::size_t significantStart = i;
  i = digitRunEnd(number, i);
  auto magnitude = static_cast<std::int64_t>(i - significantStart);
  if (i < number.size() && number[i] == '.') {
    const std::size_t fractionStart = ++i;
    if (magnitude == 0) {
      while (i < number.size() && number[i] == '0') ++i;
      magnitude = -static_cast<std::int64_t>(i - fractionStart);
    }
    i = digitRunEnd(number, i);
  }
  if (i < number.size()) {  // the exponent
    ++i;
    const bool negative = number[i] == '-';
    if (number[i] == '+' || number[i] == '-') ++i;
    const auto exponent =
        static_cast<std::int64_t>(digitsValue(number.substr(i), kExponentLimit).value_or(kExponentLimit));
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

}  // namespace

double decimalToDouble(std::string_view number) {
  const bool negative = !number.empty() && number.front() == '-';
  if (!number.empty() && (number.front() == '-' || number.front() == '+')) number.remove_prefix(1);
  double magnitude = 0.0;
  if (const std::optional<double> exact = exactlyRoundedShortDecimal(number)) {
    magnitude = *exact;
  } else {
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (error == std::errc::result_out_of_range) {
      magnitude = beyondTheLargest(number) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != number.data() + number.size()) {
      fatal("decimalToDouble: not a decimal number: " + std::string(number));
    }
  }
  return negative ? -magnitude : magnitude;
}

std::optional<std::uint64_t> digitsValue(std::string_view digits, std::uint64_t limit) {
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (digit > limit || value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint32_t digitsModulo2To32(std::string_view digits) {
  std::uint32_t value = 0;  // unsigned arithmetic wraps modulo 2^32
  for (const char c : digits) value = value * 10u + static_cast<std::uint32_t>(c - '0');
  return value;
}

}  // namespace vantu::support
