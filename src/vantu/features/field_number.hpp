#pragma once

// The value of a field read whole as one number, for the numerical factor of a field.

#include <optional>
#include <string_view>

namespace vantu {

// The number that the whole text is, or nothing. White space (support::isWordSeparatorSpace)
// may stand around every token. The number: an optional "-" (white space may follow it;
// no "+"); decimal digits with an optional fraction (digits on both sides of the point)
// and an optional exponent ("e" or "E", an optional sign, digits), or "0x"/"0X" and
// hexadecimal digits, or "0o"/"0O" and octal digits, or "NaN" or "Infinity" (exact case).
// The number with its sign may stand inside any number of parentheses; a "-" outside
// them does not read. Beyond the range of doubles the value is an infinity of its sign,
// below it zero. So " 7 " is 7, "( -2 )" -2, "- 1e3" -1000, "0x10" 16; "-(3)", "+3", "3.",
// ".5", "1,5", "3 4" and "" are nothing.
std::optional<double> readFieldNumber(std::string_view text);

}  // namespace vantu
