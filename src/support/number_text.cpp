#include "support/number_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <system_error>

#include <gmpxx.h>

#include "support/fatal.hpp"
#include "support/utf8.hpp"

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
  if (error != std::errc()) fatal("shortestDigits: to_chars failed");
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

// The text of a NaN or an infinity; nothing for a finite number.
std::optional<std::string_view> specialValueText(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  return std::nullopt;
}

bool appendSpecialValueText(std::string& out, double x) {
  const std::optional<std::string_view> special = specialValueText(x);
  if (special) out += *special;
  return special.has_value();
}

// Adds one to the decimal digits in place; returns true when the carry ran out of the
// first digit (the caller then puts a "1" in front).
bool incrementDigits(char* first, char* last) {
  while (last != first) {
    --last;
    if (*last != '9') {
      ++*last;
      return false;
    }
    *last = '0';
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

// ---- the open rounding interval ----

constexpr int kSmallestBinaryExponent = -1074;  // of the subnormal doubles

// A finite positive double exactly: significand × 2^exponent.
struct BinaryForm {
  std::uint64_t significand = 0;
  int exponent = 0;
};

BinaryForm binaryFormOf(double magnitude) {
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction × 2^exponent
  BinaryForm form{static_cast<std::uint64_t>(std::ldexp(fraction, 53)), exponent - 53};
  if (form.exponent < kSmallestBinaryExponent) {  // subnormal: the low bits shifted out are zeros
    form.significand >>= kSmallestBinaryExponent - form.exponent;
    form.exponent = kSmallestBinaryExponent;
  }
  return form;
}

mpq_class powerOf(unsigned long base, int exponent) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), base, static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
  return exponent < 0 ? mpq_class(mpz_class(1), power) : mpq_class(power);
}

mpz_class floorOf(const mpq_class& value) {
  mpz_class floor;
  mpz_fdiv_q(floor.get_mpz_t(), value.get_num_mpz_t(), value.get_den_mpz_t());
  return floor;
}

// Where the digits that read back may differ from those of the open interval, which are
// then found exactly; elsewhere the two agree (and are the nearer of two candidates).
//
// On an end: reading rounds a tie to the even significand, so only then does an end
// read back at all; and an end is an odd multiple of 2^(exponent - 1) (or - 2), whose
// significant digits, at least those of the 16-digit odd multiplier times 5^k for 2^-k,
// exceed the 17 of a shortest string unless exponent >= -1.
bool mayLieOnAnEnd(const BinaryForm& form) { return form.significand % 2 == 0 && form.exponent >= -2; }

// On a tie between two strings of the shortest length n, which reading back settles for
// the even digit and the open interval for the upper one: the value must then be exactly
// a decimal of n + 1 digits, its last a 5. A double with an odd multiplier of 2^-k has
// exactly as many decimals as 5^k has digits or more, so 1 <= k <= 25; and the
// candidates lie within half a unit in the last place only from 16 digits on.
bool mayBeATie(const BinaryForm& form, std::size_t length) {
  if (length < 16) return false;
  const int oddExponent = form.exponent + std::countr_zero(form.significand);
  return oddExponent < 0 && oddExponent >= -25;
}

// The midpoints between the double and its neighbours. Below a power of two (other than
// the smallest normal double) the lower neighbour lies half as far away.
struct Interval {
  mpq_class low;
  mpq_class high;
};
Interval roundingIntervalOf(const BinaryForm& form) {
  const mpz_class significand(static_cast<unsigned long>(form.significand));
  const bool narrowBelow = form.significand == (std::uint64_t{1} << 52) && form.exponent > kSmallestBinaryExponent;
  const mpq_class half = powerOf(2, form.exponent - 1);
  Interval interval{narrowBelow ? mpq_class(4 * significand - 1) * powerOf(2, form.exponent - 2)
                                : mpq_class(2 * significand - 1) * half,
                    mpq_class(2 * significand + 1) * half};
  interval.low.canonicalize();
  interval.high.canonicalize();
  return interval;
}

// The digits of count × 10^lastDigitExponent, trailing zeros dropped.
ShortestDigits digitsOf(const mpz_class& count, int lastDigitExponent) {
  ShortestDigits digits;
  digits.digits = count.get_str();
  digits.exponent = lastDigitExponent + static_cast<int>(digits.digits.size()) - 1;
  digits.digits.erase(digits.digits.find_last_not_of('0') + 1);
  return digits;
}

// The shortest digits strictly inside the interval, generated as the free-format
// conversion does: at each length the value cut to that many digits and the one a unit
// above it; the first length at which either lies inside decides, and of two inside the
// one nearer to the value (on a tie the upper).
ShortestDigits shortestInside(const mpq_class& value, const Interval& interval, int decimalExponent) {
  for (int length = 1;; ++length) {
    const int lastDigitExponent = decimalExponent - length + 1;
    const mpq_class unit = powerOf(10, lastDigitExponent);
    const mpz_class below = floorOf(value / unit);
    const mpq_class low = mpq_class(below) * unit;
    const mpq_class high = mpq_class(below + 1) * unit;
    const bool lowInside = interval.low < low;
    const bool highInside = high < interval.high;
    if (lowInside && (!highInside || value - low < high - value)) return digitsOf(below, lastDigitExponent);
    if (highInside) return digitsOf(below + 1, lastDigitExponent);
  }
}

// Replaces the shortest digits that read back as `magnitude` by those strictly inside its
// rounding interval where the two may differ.
void moveInsideOpenInterval(double magnitude, ShortestDigits& digits) {
  const BinaryForm form = binaryFormOf(magnitude);
  if (!mayLieOnAnEnd(form) && !mayBeATie(form, digits.digits.size())) return;
  const Interval interval = roundingIntervalOf(form);
  const mpq_class value = mpq_class(mpz_class(static_cast<unsigned long>(form.significand))) * powerOf(2, form.exponent);
  // The exponent of the value's first digit (reading back may have rounded up to a power of ten).
  int decimalExponent = digits.exponent;
  while (powerOf(10, decimalExponent) > value) --decimalExponent;
  while (powerOf(10, decimalExponent + 1) <= value) ++decimalExponent;
  const bool negative = digits.negative;
  digits = shortestInside(value, interval, decimalExponent);
  digits.negative = negative;
}

}  // namespace

ShortestDigits shortestDigits(double finiteValue, RoundingInterval interval) {
  if (!std::isfinite(finiteValue)) fatal("shortestDigits: value is not finite");
  ShortestDigits result;
  result.negative = std::signbit(finiteValue);
  const double magnitude = std::fabs(finiteValue);
  std::array<char, 32> buffer;
  const DigitsInBuffer digits = shortestDigitsInto(buffer, magnitude);
  result.digits = digits.digits;
  result.exponent = digits.exponent;
  if (interval == RoundingInterval::Open && magnitude != 0.0) moveInsideOpenInterval(magnitude, result);
  return result;
}

std::string showDouble(double x, RoundingInterval interval) {
  if (const std::optional<std::string_view> special = specialValueText(x)) return std::string(*special);
  const ShortestDigits shortest = shortestDigits(x, interval);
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
  const char* position = number.data();
  const char* const end = position + number.size();
  std::uint64_t digits = 0;
  int significantDigits = 0;
  int exponent = 0;
  // Adds one digit; false when the digits are no longer exact.
  const auto addDigit = [&](char c) {
    if (digits == 0 && c == '0') return true;  // leading zeros are not significant
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    return ++significantDigits <= kMaxExactDigits;
  };
  for (; position != end && isAsciiDigit(*position); ++position) {
    if (!addDigit(*position)) return std::nullopt;
  }
  if (position != end && *position == '.') {
    for (++position; position != end && isAsciiDigit(*position); ++position) {
      if (!addDigit(*position)) return std::nullopt;
      --exponent;
    }
  }
  if (position != end) {  // the exponent part
    ++position;
    const bool negativeExponent = position != end && *position == '-';
    if (position != end && (*position == '+' || *position == '-')) ++position;
    const std::optional<std::uint64_t> written =
        digitsValue(std::string_view(position, static_cast<std::size_t>(end - position)), 1000);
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

std::optional<ShortDecimal> readShortDecimal(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* position = begin;
  const bool negative = position != end && *position == '-';
  if (position != end && (*position == '-' || *position == '+')) ++position;
  const char* const integerStart = position;
  std::uint64_t digits = 0;
  int significantDigits = 0;
  int exponent = 0;
  // Adds the digits of a run, as exactlyRoundedShortDecimal does; false when they are no
  // longer exact.
  const auto addDigits = [&](bool fraction) {
    for (; position != end && isAsciiDigit(*position); ++position) {
      if (fraction) --exponent;
      if (digits == 0 && *position == '0') continue;  // leading zeros are not significant
      digits = digits * 10 + static_cast<std::uint64_t>(*position - '0');
      if (++significantDigits > kMaxExactDigits) return false;
    }
    return true;
  };
  if (!addDigits(false) || position == integerStart) return std::nullopt;
  if (position != end && *position == '.' && position + 1 != end && isAsciiDigit(position[1])) {
    ++position;
    if (!addDigits(true) || exponent < -kMaxExactPowerOfTen) return std::nullopt;
  }
  const double magnitude = digits == 0 ? 0.0 : static_cast<double>(digits) / kExactPowersOfTen[-exponent];
  return ShortDecimal{negative ? -magnitude : magnitude, static_cast<std::size_t>(position - begin)};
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

namespace {

// Room for the longest text, and one byte for the point to move the fraction into.
using FixedDigitsBuffer = std::array<char, fixedDigitsTextBound(kMaxFractionalDigits) + 1>;

// The text of appendFixedDigits composed in `text`: the kept digits after room for a
// sign and a carry (or the "0" of a number below one), the point put in by moving the
// fraction one place on.
std::string_view composeFixedDigits(FixedDigitsBuffer& text, double x, std::int64_t fractionalDigits) {
  if (const std::optional<std::string_view> special = specialValueText(x)) return *special;
  const std::size_t fractionDigits =
      static_cast<std::size_t>(std::clamp<std::int64_t>(fractionalDigits, 0, kMaxFractionalDigits));
  std::array<char, 32> buffer;
  const auto [digits, exponent] = shortestDigitsInto(buffer, std::fabs(x));

  // |x| = 0.P × 10^integerDigits for the positioned digits P: the digits after as many
  // zeros as the point lies before them. The first integerDigits + fractionDigits of P
  // (zeros after its end) are kept, after room for a carry, and rounded by the rest.
  const int pointPosition = digits == "0" ? 0 : exponent + 1;
  const std::size_t leadingZeros = pointPosition < 0 ? static_cast<std::size_t>(-pointPosition) : 0;
  std::size_t integerDigits = static_cast<std::size_t>(std::max(pointPosition, 0));
  const std::size_t keptCount = integerDigits + fractionDigits;
  char* first = text.data() + 2;
  char* const last = first + keptCount;
  const std::size_t zeros = std::min(leadingZeros, keptCount);
  std::fill(first, first + zeros, '0');
  const std::size_t keptDigits = std::min(digits.size(), keptCount - zeros);
  std::copy_n(digits.data(), keptDigits, first + zeros);
  std::fill(first + zeros + keptDigits, last, '0');
  // The dropped digits begin with a zero (and never round up) while the kept ones end
  // among the leading zeros.
  if (keptCount >= leadingZeros && leadingZeros + digits.size() > keptCount &&
      roundsUp(std::string_view(first, keptCount), digits.substr(keptCount - leadingZeros)) &&
      incrementDigits(first, last)) {
    *--first = '1';
    ++integerDigits;
  }
  if (integerDigits == 0) {
    *--first = '0';
    integerDigits = 1;
  }
  char* end = first + integerDigits;
  if (fractionDigits > 0) {
    std::copy_backward(end, end + fractionDigits, end + fractionDigits + 1);
    *end = '.';
    end += fractionDigits + 1;
  }
  if (std::signbit(x)) *--first = '-';
  return std::string_view(first, static_cast<std::size_t>(end - first));
}

}  // namespace

void appendFixedDigits(std::string& out, double x, std::int64_t fractionalDigits) {
  FixedDigitsBuffer text;
  out += composeFixedDigits(text, x, fractionalDigits);
}

char* writeFixedDigits(char* out, double x, std::int64_t fractionalDigits) {
  FixedDigitsBuffer text;
  const std::string_view composed = composeFixedDigits(text, x, fractionalDigits);
  return std::copy(composed.begin(), composed.end(), out);
}

std::string fixedDigitsText(double x, std::int64_t fractionalDigits) {
  std::string text;
  appendFixedDigits(text, x, fractionalDigits);
  return text;
}

}  // namespace vantu::support
