// The number readers and the number texts: decimalToDouble is the double strtod gives
// for every text of the decimal grammar; the shortest and positional texts of a double
// read back as that double; the item readers' number scanner never reads past the text.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"
#include "support/number_text.hpp"
#include "vantu/metrics/number_readers.hpp"

namespace {

using vantu::fuzz::require;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns `position` unchanged when no digit stands there, which is how callers detect an empty
// run.
std::size_t digitsFrom(std::string_view text, std::size_t position) {
  while (position < text.size() && isDigit(text[position])) ++position;
  return position;
}

// An optional sign, digits, optionally "." and digits (maybe none), optionally "e" or "E",
// an optional sign and digits: the grammar decimalToDouble takes.
bool isDecimalText(std::string_view text) {
  std::size_t position = 0;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
  const std::size_t integerEnd = digitsFrom(text, position);
  // At least one digit must come before the point, so "1." passes but ".5" does not.
  if (integerEnd == position) return false;
  position = integerEnd;
  if (position < text.size() && text[position] == '.') position = digitsFrom(text, position + 1);
  if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
    ++position;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
    const std::size_t exponentEnd = digitsFrom(text, position);
    // An exponent mark needs digits after it: "1e5" passes, "1e" and "1e+" do not.
    if (exponentEnd == position) return false;
    position = exponentEnd;
  }
  return position == text.size();
}

// Comparing bits tells 0.0 from -0.0, which == would treat as equal.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void checkAgainstStrtod(std::string_view text) {
  // strtod also takes leading spaces, hexadecimal, "inf" and a valid prefix of a longer text, so
  // only texts wholly in the grammar are compared.
  if (!isDecimalText(text)) return;
  // strtod needs a terminating NUL, which a string_view does not promise.
  const std::string terminated(text);
  errno = 0;
  const double expected = std::strtod(terminated.c_str(), nullptr);
  require(sameBits(vantu::support::decimalToDouble(text), expected), "decimalToDouble equals strtod");
}

void checkScanner(std::string_view text) {
  const std::optional<vantu::NumberSyntax> syntax = vantu::scanNumber(text);
  if (!syntax) return;
  require(syntax->end <= text.size() && syntax->end > 0, "the scanner stays in the text");
  // Reading text[0] relies on the check above: an end between 1 and the size means the text is not
  // empty.
  const std::size_t signLength = text[0] == '-' || text[0] == '+' ? 1 : 0;
  const std::string_view unsignedText = text.substr(signLength, syntax->end - signLength);
  if (isDecimalText(unsignedText)) {
    const std::string terminated(unsignedText);
    // The value is compared with that of the text after its sign, so for "-2.5" the expected
    // result is 2.5.
    require(sameBits(vantu::correctlyRoundedValue(*syntax, text), std::strtod(terminated.c_str(), nullptr)),
            "correctlyRoundedValue equals strtod");
  }
  const vantu::ReadResult<double> whole = vantu::readWholeNumber(text);
  if (std::holds_alternative<double>(whole)) require(syntax->end == text.size(), "a whole number is read to its end");
}

void checkTextsOfDouble(std::string_view bytes) {
  if (bytes.size() < sizeof(double) + 1) return;
  double x;
  std::memcpy(&x, bytes.data(), sizeof x);
  // The ninth byte gives a digit count from -8 to 55: 0 gives -8, 200 gives 200 % 64 - 8 = 0. The
  // unsigned cast keeps the remainder from being negative.
  const int digits = static_cast<unsigned char>(bytes[sizeof x]) % 64 - 8;
  // Called before the finite check so that NaN and infinities go through it too, though their text
  // is not checked.
  const std::string fixed = vantu::support::fixedDigitsText(x, digits);
  if (!std::isfinite(x)) return;
  require(sameBits(vantu::support::decimalToDouble(vantu::support::showDouble(x)), x), "showDouble reads back");
  require(sameBits(vantu::support::decimalToDouble(vantu::support::positionalText(x)), x),
          "positionalText reads back");
  // Only the form is checked, since rounding to `digits` places can change the value.
  require(isDecimalText(fixed), "fixedDigitsText is a decimal text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vantu::fuzz::inputText(data, size);
  checkAgainstStrtod(text);
  checkScanner(text);
  checkTextsOfDouble(text);
  return 0;
}
