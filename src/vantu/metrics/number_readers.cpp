/*
 * Turns text into numbers in two stages: scanNumber splits the text into sign, digit runs and end
 * offset without computing anything, and valueOf then does the arithmetic on the pieces.
 * readWholeNumber joins the two, insists that the number fills the text and applies the sign last.
 * The arithmetic deliberately follows a fixed order of roundings, and correctlyRoundedValue
 * replaces its result only when that is not a number. The two remaining functions read a plain
 * integer and find the end of a label, both working with byte positions.
 */
#include "vantu/metrics/number_readers.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "support/number_text.hpp"
#include "support/utf8.hpp"

namespace vantu {

namespace {

// The double nearest to an unsigned digit string of any length (infinity beyond the range).
double digitsToDouble(std::string_view digits) { return support::decimalToDouble(digits); }

// 10^k as the double nearest to it.
double powerOfTenAsDouble(std::size_t k) { return support::decimalToDouble("1e" + std::to_string(k)); }

// The exponent's digits as a machine integer, saturated far beyond any exponent that
// still changes a double, so that negating it stays defined.
std::int64_t saturatedExponent(std::string_view digits, bool negative) {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10 - 10;
  const auto value = static_cast<std::int64_t>(support::digitsValue(digits, kLimit).value_or(kLimit));
  return negative ? -value : value;
}

// x^n for n >= 1 by repeated squaring, multiplying in the same order as the classic
// binary-exponentiation recursion, so that the last bits are reproducible.
double powerBySquaring(double x, std::int64_t n) {
  // f x n: while n is even, square; when n == 1 the result is x.
  while (n % 2 == 0) {
    // An n of 0 would stay even forever here, hence the precondition n >= 1. For x = 10 and n =
    // 10, this loop leaves x = 10^2 and n = 5. Then z = 10^2, x = 10^4 and n = 2, one more
    // squaring gives x = 10^8 and n = 1, and the result is 10^8 * 10^2.
    x = x * x;
    n /= 2;
  }
  if (n == 1) return x;
  // g x n z: accumulate the odd factors in z.
  double z = x;
  x = x * x;
  n /= 2;
  while (true) {
    if (n % 2 == 0) {
      x = x * x;
      n /= 2;
    } else if (n == 1) {
      return x * z;
    } else {
      z = x * z;
      x = x * x;
      n /= 2;
    }
  }
}

// An empty run counts as all zeros, so a missing fraction needs no separate test.
bool allZeroDigits(std::string_view digits) {
  return digits.find_first_not_of('0') == std::string_view::npos;
}

double valueOf(const NumberSyntax& syntax, std::string_view text) {
  // Zero is settled first because "0e400" would otherwise multiply 0 by infinity.
  if (allZeroDigits(syntax.integerDigits) && allZeroDigits(syntax.fractionDigits)) return 0.0;
  double base = digitsToDouble(syntax.integerDigits);
  if (!syntax.fractionDigits.empty()) {
    // For "12.5" this is 12 + 5 / 10. Leading zeros of the fraction count through its size: "0.05"
    // gives 5 / 10^2.
    base = base + digitsToDouble(syntax.fractionDigits) / powerOfTenAsDouble(syntax.fractionDigits.size());
  }
  const std::int64_t exponent = saturatedExponent(syntax.exponentDigits, syntax.exponentNegative);
  double value = base;
  if (exponent > 0) {
    value = base * powerBySquaring(10.0, exponent);
  } else if (exponent < 0) {
    // Multiplying by the reciprocal rounds differently from dividing by the power, so replacing it
    // with a division could change the last bit.
    value = base * (1.0 / powerBySquaring(10.0, -exponent));
  }
  // Oversized pieces can cancel into not-a-number: 400 integer digits with "e-500" give infinity
  // times 0, and a fraction of 400 nines gives infinity over infinity. The text is then converted
  // in one go.
  if (std::isnan(value)) value = correctlyRoundedValue(syntax, text);
  return value;
}

}  // namespace

std::optional<NumberSyntax> scanNumber(std::string_view text) {
  NumberSyntax syntax;
  std::size_t position = 0;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    syntax.negative = text[position] == '-';
    ++position;
  }
  const std::size_t integerEnd = support::digitRunEnd(text, position);
  if (integerEnd == position) return std::nullopt;
  syntax.integerDigits = text.substr(position, integerEnd - position);
  position = integerEnd;

  if (position < text.size() && text[position] == '.') {
    const std::size_t fractionEnd = support::digitRunEnd(text, position + 1);
    // The position moves only when a digit follows the point, so for "5." the number ends at 1.
    if (fractionEnd > position + 1) {
      syntax.fractionDigits = text.substr(position + 1, fractionEnd - position - 1);
      position = fractionEnd;
    }
  }

  if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
    // The exponent is read through local variables and stored only once a digit is found. For
    // "3e+" the sign is thus dropped and the number ends at 1, before the "e".
    std::size_t exponentStart = position + 1;
    bool exponentNegative = false;
    if (exponentStart < text.size() && (text[exponentStart] == '+' || text[exponentStart] == '-')) {
      exponentNegative = text[exponentStart] == '-';
      ++exponentStart;
    }
    const std::size_t exponentEnd = support::digitRunEnd(text, exponentStart);
    if (exponentEnd > exponentStart) {
      syntax.exponentNegative = exponentNegative;
      syntax.exponentDigits = text.substr(exponentStart, exponentEnd - exponentStart);
      position = exponentEnd;
    }
  }
  syntax.end = position;
  return syntax;
}

// `text` must be the same text that scanNumber read, because syntax.end is an offset into it. It
// is then not empty, so text[0] exists. The sign is skipped here and left to the caller.
double correctlyRoundedValue(const NumberSyntax& syntax, std::string_view text) {
  const std::size_t unsignedStart = text[0] == '+' || text[0] == '-' ? 1 : 0;
  return support::decimalToDouble(text.substr(unsignedStart, syntax.end - unsignedStart));
}

// "abc" and " 12" fail as not starting with a digit, while "12abc" and "5." fail for the text
// after the number. Negating the magnitude last turns "-0" into negative zero.
ReadResult<double> readWholeNumber(std::string_view text) {
  const std::optional<NumberSyntax> syntax = scanNumber(text);
  if (!syntax) return ReadFailure{std::string(kNotStartingWithDigit)};
  if (syntax->end != text.size()) return ReadFailure{std::string(kTextAfterNumber)};
  const double magnitude = valueOf(*syntax, text);
  return syntax->negative ? -magnitude : magnitude;
}

// Follows the item reader contract: `position` moves only after the value is known to fit, so
// every failure leaves it in place.
std::optional<std::int64_t> unsignedDecimalParser(std::string_view text, std::size_t& position,
                                                  std::string& error) {
  if (position >= text.size()) {
    error = "not enough input";
    return std::nullopt;
  }
  const std::size_t end = support::digitRunEnd(text, position);
  if (end == position) {
    error = "Failed reading: takeWhile1";
    return std::nullopt;
  }
  const std::optional<std::uint64_t> value =
      support::digitsValue(text.substr(position, end - position), std::numeric_limits<std::int64_t>::max());
  if (!value) {
    error = "Failed reading: number too large";
    return std::nullopt;
  }
  position = end;
  return static_cast<std::int64_t>(*value);
}

std::size_t labelRunEnd(std::string_view text, std::size_t position) {
  while (position < text.size()) {
    std::size_t next = position;
    // Decoding advances the copy `next`, so on a stop `position` still points at the first byte of
    // the separator. "ab:c" read from 0 gives 2, and a separator right at the start gives an empty
    // run.
    const char32_t c = support::decodeUtf8At(text, next);
    if (c == U':' || support::isWordSeparatorSpace(c)) break;
    position = next;
  }
  return position;
}

}  // namespace vantu
