#pragma once

// Exact integers of any size, over GMP.

#include <optional>
#include <string_view>

#include <gmpxx.h>

namespace vantu::support {

// The double nearest to an exact integer, a tie going to the even one; an infinity of
// the integer's sign beyond the range of doubles.
double nearestDouble(const mpz_class& value);

// The integer written in the whole text in the standard syntax, or nothing: white space
// (support::isWordSeparatorSpace) around and between the tokens, any number of pairs of
// parentheses around the number, an optional "-" as a token of its own (so "- 7" is -7,
// but "-(7)" is nothing), then decimal digits, or "0x"/"0X" and hexadecimal digits, or
// "0o"/"0O" and octal digits. No "+", no fraction, no exponent, nothing after it: " 42 ",
// "(42)", "-7" and "0x2A" are 42, 42, -7 and 42; "4.2", "1e3", "+5", "12a" and "" are
// nothing.
std::optional<mpz_class> readInteger(std::string_view text);

}  // namespace vantu::support
