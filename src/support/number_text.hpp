#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vantu::support {

// Which digit strings may stand for a double x: those that read back as x (an end of the
// rounding interval of x included where reading rounds it to x), or only those strictly
// inside the interval between the midpoints to the neighbouring doubles. The two differ
// only where a shortest string lies exactly on an end: the double nearest to 10^23 reads
// back from "1e23", but strictly inside its interval it is 9.999999999999999e22.
enum class RoundingInterval { ReadsBack, Open };

// The shortest decimal digits that stand for a double: for a finite x,
// |x| = d1.d2...dn × 10^exponent with d1 != '0' (zero: digits "0", exponent 0); of two
// shortest strings, the one nearer to x (on a tie the upper one).
struct ShortestDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};
ShortestDigits shortestDigits(double finiteValue, RoundingInterval interval = RoundingInterval::ReadsBack);

// The standard text of a real number: shortest digits, fixed notation with at least one
// fractional digit for 0.1 <= |x| < 10^7 ("1.0", "0.25", "1234567.0"), otherwise
// scientific ("5.0e-2", "1.0e7", "1.23456789e7"); "0.0", "-0.0", "NaN", "Infinity", "-Infinity".
std::string showDouble(double x, RoundingInterval interval = RoundingInterval::ReadsBack);

// The text of (negative ? -1 : 1) × 0.d1d2...dn × 10^pointPosition for significant digits
// d1...dn without trailing zeros ("0" for zero): fixed notation with at least one fractional
// digit when 0 <= pointPosition <= 7, otherwise scientific "d1.d2...dn" (".0" for one digit),
// "e" and pointPosition - 1.
std::string decimalText(bool negative, std::string_view digits, std::int64_t pointPosition);

// --- Reading numbers ---------------------------------------------------------------
// Every reader of the program keeps its own grammar and hands the text it has checked to
// these, so that a number text gives the same value whichever reader reads it.

// The double nearest to a decimal number (to nearest, ties to even): an optional "+" or
// "-", digits, optionally "." and digits (there may be none after the "."), optionally
// "e" or "E", an optional sign and digits; nothing else. A number beyond the range of
// doubles gives ±infinity, one too small for the smallest subnormal ±0.0.
double decimalToDouble(std::string_view number);

// The common case of a number at the start of `text`, read in one pass: an optional "+"
// or "-", digits, and optionally "." and digits, whose significant digits and power of
// ten are exact in a double. Its value is decimalToDouble's for those bytes, and `end`
// where they end; nothing for any other text (the caller reads it the general way).
struct ShortDecimal {
  double value;
  std::size_t end;
};
std::optional<ShortDecimal> readShortDecimal(std::string_view text);

// The value of a run of ASCII digits (leading zeros allowed), or nothing when it exceeds
// `limit`.
std::optional<std::uint64_t> digitsValue(std::string_view digits,
                                         std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

// The value of a run of ASCII digits modulo 2^32.
std::uint32_t digitsModulo2To32(std::string_view digits);

// The "%f" text of the rows of the line-by-line commands: the shortest round-trip digits
// in positional notation, never an exponent, at least one digit on each side of the
// point and no padding: 2 → "2.0", 1e-7 → "0.0000001", 1e22 → "1" and 22 zeros ".0",
// -0.0 → "-0.0"; "NaN", "Infinity", "-Infinity". The appending form allocates nothing
// beyond the growth of `out`.
void appendPositionalText(std::string& out, double x);
std::string positionalText(double x);

// x with exactly `fractionalDigits` fractional digits (none for a count of 0 or less, at
// most kMaxFractionalDigits), rounding its shortest round-trip digits (not its binary
// value) with ties to the even digit: "%0.8f" of 5e-9 → "0.00000000", of 0.125 →
// "0.12500000"; "%0.20f" of 0.1 → "0.1" and 19 zeros. A negative value keeps its "-"
// ("-0.00" for -0.001 at two digits); "NaN", "Infinity", "-Infinity" whatever the digits.
// The appending form allocates nothing beyond the growth of `out`.
void appendFixedDigits(std::string& out, double x, std::int64_t fractionalDigits);
std::string fixedDigitsText(double x, std::int64_t fractionalDigits);

// The most fractional digits ever written (the option --precision takes no more); a
// larger request is cut to this many. The shortest digits of every double end before the
// 330th fractional place, so a larger request would only add zeros (and could ask for
// more memory than there is).
inline constexpr std::int64_t kMaxFractionalDigits = 400;

// The most bytes of a text of appendFixedDigits with this many fractional digits: a
// sign, the integer digits of the largest double and a carry, the point and the digits.
constexpr std::size_t fixedDigitsTextBound(std::int64_t fractionalDigits) {
  return 1 + std::numeric_limits<double>::max_exponent10 + 2 + 1 +
         static_cast<std::size_t>(std::clamp<std::int64_t>(fractionalDigits, 0, kMaxFractionalDigits));
}

// The text of appendFixedDigits written at `out`, which has room for
// fixedDigitsTextBound(fractionalDigits) bytes; returns its end.
char* writeFixedDigits(char* out, double x, std::int64_t fractionalDigits);

}  // namespace vantu::support
