/*
 * Reads a text as one number by recursive descent over a view that shrinks from the front.
 * Parentheses are peeled first, then the sign, then the words, the prefixed integers and the
 * decimal form are tried in turn. A form that does not match gives nothing, and text left over at
 * the end rejects the whole.
 */
#include "vantu/features/field_number.hpp"

#include <cstddef>
#include <limits>
#include <string>

#include <gmpxx.h>

#include "support/big_integer.hpp"
#include "support/utf8.hpp"
#include "vantu/metrics/number_readers.hpp"

namespace vantu {

namespace {

bool isHexDigit(char c) { return support::isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

// Reads the tokens of a number from the front; every method leaves `rest_` after what it
// has read.
class FieldNumberReader {
 public:
  explicit FieldNumberReader(std::string_view text) : rest_(text) {}

  std::optional<double> wholeText() {
    const std::optional<double> value = parenthesised();
    if (!value || !support::trimLeadingSpace(rest_).empty()) return std::nullopt;
    return value;
  }

 private:
  std::optional<double> parenthesised() {
    // Each opening parenthesis is one level of recursion that needs its own closing one: "((5)"
    // closes the inner level and fails at the outer. After a "-" no parenthesis is looked for.
    if (!takeToken('(')) return signedNumber();
    const std::optional<double> value = parenthesised();
    if (!value || !takeToken(')')) return std::nullopt;
    return value;
  }

  std::optional<double> signedNumber() {
    const bool negative = takeToken('-');
    rest_ = support::trimLeadingSpace(rest_);
    std::optional<double> value = unsignedNumber();
    // The sign is applied to the finished double, so "-0" gives negative zero.
    if (value && negative) *value = -*value;
    return value;
  }

  std::optional<double> unsignedNumber() {
    if (takeWord("NaN")) return std::numeric_limits<double>::quiet_NaN();
    if (takeWord("Infinity")) return std::numeric_limits<double>::infinity();
    // The prefixed forms come before the decimal one, which could otherwise take the leading "0"
    // as the number. A failed try leaves rest_ as it was, so the next form starts at the same
    // character.
    if (std::optional<double> value = prefixedInteger('x', 16, isHexDigit)) return value;
    if (std::optional<double> value = prefixedInteger('o', 8, isOctalDigit)) return value;
    return decimalNumber();
  }

  // "0" and the letter (either case), then at least one digit of the base.
  template <typename IsDigit>
  std::optional<double> prefixedInteger(char letter, int base, IsDigit isDigit) {
    // The size test guards the three reads, and setting bit 0x20 turns an upper-case letter into
    // its lower case. Requiring one digit here also keeps an empty string from the mpz_class
    // constructor, which would throw.
    if (rest_.size() < 3 || rest_[0] != '0' || (rest_[1] | 0x20) != letter || !isDigit(rest_[2])) return std::nullopt;
    std::size_t end = 2;
    while (end < rest_.size() && isDigit(rest_[end])) ++end;
    // For "0x1F" end stops at 4 and the digits "1F" give 31. The big integer holds any number of
    // digits, so rounding happens once, at the end.
    const mpz_class value(std::string(rest_.substr(2, end - 2)), base);
    rest_.remove_prefix(end);
    return support::nearestDouble(value);
  }

  std::optional<double> decimalNumber() {
    if (rest_.empty() || !support::isAsciiDigit(rest_.front())) return std::nullopt;
    const std::optional<NumberSyntax> syntax = scanNumber(rest_);
    if (!syntax) return std::nullopt;
    // The value is taken while rest_ still starts where the scan did; only then is the number
    // removed.
    const double value = correctlyRoundedValue(*syntax, rest_);
    rest_.remove_prefix(syntax->end);
    return value;
  }

  bool takeWord(std::string_view word) {
    if (!rest_.starts_with(word)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }

  // Skips white space, then takes `token` when it comes next.
  bool takeToken(char token) {
    rest_ = support::trimLeadingSpace(rest_);
    if (rest_.empty() || rest_.front() != token) return false;
    rest_.remove_prefix(1);
    return true;
  }

  std::string_view rest_;
};

}  // namespace

std::optional<double> readFieldNumber(std::string_view text) { return FieldNumberReader(text).wholeText(); }

}  // namespace vantu
