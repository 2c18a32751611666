#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vantu::support {

// The shortest decimal digits that read back as the same double: for a finite x,
// |x| = d1.d2...dn × 10^exponent with d1 != '0' (zero: digits "0", exponent 0).
struct ShortestDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};
ShortestDigits shortestDigits(double finiteValue);

// The standard text of a real number: shortest round-trip digits, fixed notation with at
// least one fractional digit for 0.1 <= |x| < 10^7 ("1.0", "0.25", "1234567.0"), otherwise
// scientific ("5.0e-2", "1.0e7", "1.23456789e7"); "0.0", "-0.0", "NaN", "Infinity", "-Infinity".
std::string showDouble(double x);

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

// The value of a run of ASCII digits (leading zeros allowed), or nothing when it exceeds
// `limit`.
std::optional<std::uint64_t> digitsValue(std::string_view digits,
                                         std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

// The value of a run of ASCII digits modulo 2^32.
std::uint32_t digitsModulo2To32(std::string_view digits);

}  // namespace vantu::support
