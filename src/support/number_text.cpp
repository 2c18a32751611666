#include "support/number_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <system_error>

namespace vantu::support {

namespace {

// The shortest round-trip digits of a finite |x| written into `buffer` (no sign, no
// point, "0" for zero), and the decimal exponent of the first of them.
struct DigitsInBuffer {
  std::string_view digits;
  int exponent = 0;
};
DigitsInBuffer shortestDigitsInto(std::array<char, 32>& buffer, double magnitude) {
  // Shortest round-trip scientific form: "d.ddde+XX" or "de-XX" ("0e+00" for zero).
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                          std::chars_format::scientific);
  if (error != std::errc()) throw std::logic_error("shortestDigits: to_chars failed");
  char* const e = std::find(buffer.data(), end, 'e');
  int exponent = 0;
  const char* exponentStart = e + 1;
  if (*exponentStart == '+') ++exponentStart;
  std::from_chars(exponentStart, end, exponent);
  // Drop the point after the first digit: the digits become one run.
  char* digitsEnd = e;
  if (e - buffer.data() > 1) {
    std::copy(buffer.data() + 2, e, buffer.data() + 1);
    --digitsEnd;
  }
  return {std::string_view(buffer.data(), static_cast<std::size_t>(digitsEnd - buffer.data())), exponent};
}

bool appendSpecialValueText(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
  } else if (std::isinf(x)) {
    out += x < 0 ? "-Infinity" : "Infinity";
  } else {
    return false;
  }
  return true;
}

// Adds one to the decimal digit string `digits` in place; returns true when the carry ran
// out of the first digit (the caller then puts a "1" in front).
bool incrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  return true;
}

// Whether the dropped digits (non-empty) round the kept ones up: above a half, or exactly
// a half with an odd last kept digit (no kept digit counts as even).
bool roundsUp(std::string_view kept, std::string_view dropped) {
  const char first = dropped.front();
  if (first != '5') return first > '5';
  if (dropped.find_first_not_of('0', 1) != std::string_view::npos) return true;
  return !kept.empty() && (kept.back() - '0') % 2 == 1;
}

}  // namespace

ShortestDigits shortestDigits(double finiteValue) {
  if (!std::isfinite(finiteValue)) throw std::invalid_argument("shortestDigits: value is not finite");
  ShortestDigits result;
  result.negative = std::signbit(finiteValue);
  std::array<char, 32> buffer;
  const DigitsInBuffer digits = shortestDigitsInto(buffer, std::fabs(finiteValue));
  result.digits = digits.digits;
  result.exponent = digits.exponent;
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

void appendPositionalText(std::string& out, double x) {
  if (appendSpecialValueText(out, x)) return;
  if (std::signbit(x)) out += '-';
  std::array<char, 32> buffer;
  const auto [digits, exponent] = shortestDigitsInto(buffer, std::fabs(x));
  // |x| = 0.D × 10^pointPosition for the digits D (zero: "0" with the point after it).
  const std::ptrdiff_t pointPosition = digits == "0" ? 1 : exponent + 1;
  const auto digitCount = static_cast<std::ptrdiff_t>(digits.size());
  if (pointPosition <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-pointPosition), '0');
    out += digits;
  } else if (pointPosition >= digitCount) {
    out += digits;
    out.append(static_cast<std::size_t>(pointPosition - digitCount), '0');
    out += ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(pointPosition));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(pointPosition));
  }
}

std::string positionalText(double x) {
  std::string text;
  appendPositionalText(text, x);
  return text;
}

std::string fixedDigitsText(double x, std::int64_t fractionalDigits) {
  std::string text;
  if (appendSpecialValueText(text, x)) return text;
  const std::size_t fractionDigits =
      static_cast<std::size_t>(std::clamp<std::int64_t>(fractionalDigits, 0, kMaxFractionalDigits));

  // |x| = 0.D × 10^pointPosition; the digits are laid out from the first decimal place
  // before the point on (zeros in front when the point lies before D).
  const ShortestDigits shortest = shortestDigits(x);
  const bool isZero = shortest.digits == "0";
  const int pointPosition = isZero ? 0 : shortest.exponent + 1;
  std::string positioned =
      pointPosition < 0 ? std::string(static_cast<std::size_t>(-pointPosition), '0') + shortest.digits
                        : shortest.digits;
  std::size_t integerDigits = static_cast<std::size_t>(std::max(pointPosition, 0));

  const std::size_t keptCount = integerDigits + fractionDigits;
  if (positioned.size() < keptCount) positioned.append(keptCount - positioned.size(), '0');
  std::string kept = positioned.substr(0, keptCount);
  const std::string_view dropped = std::string_view(positioned).substr(keptCount);
  if (!dropped.empty() && roundsUp(kept, dropped) && incrementDigits(kept)) {
    kept.insert(kept.begin(), '1');
    ++integerDigits;
  }

  if (shortest.negative) text += '-';
  text += integerDigits == 0 ? std::string("0") : kept.substr(0, integerDigits);
  if (fractionDigits > 0) {
    text += '.';
    text += kept.substr(integerDigits);
  }
  return text;
}

}  // namespace vantu::support
