#include "support/big_integer.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "support/utf8.hpp"

static_assert(sizeof(unsigned long) == 8, "mpz_get_ui must hand out 64 bits");

namespace vantu::support {

double nearestDouble(const mpz_class& value) {
  if (value.fits_slong_p()) return static_cast<double>(value.get_si());
  const mpz_class magnitude = abs(value);
  const std::size_t bits = mpz_sizeinbase(magnitude.get_mpz_t(), 2);
  const double sign = value < 0 ? -1.0 : 1.0;
  if (bits > static_cast<std::size_t>(std::numeric_limits<double>::max_exponent)) {
    return sign * std::numeric_limits<double>::infinity();
  }
  // The leading 64 bits round to 53 as one conversion does; every lower bit that is set
  // only decides between a tie and a value above it, so it is folded into the lowest of
  // the 64 (which lies below the rounding position).
  const mp_bitcnt_t dropped = bits - 64;
  const mpz_class leading = magnitude >> dropped;
  std::uint64_t leadingBits = mpz_get_ui(leading.get_mpz_t());
  if (mpz_scan1(magnitude.get_mpz_t(), 0) < dropped) leadingBits |= 1;
  return sign * std::ldexp(static_cast<double>(leadingBits), static_cast<int>(dropped));
}

namespace {

bool isDigitOfBase(char c, int base) {
  switch (base) {
    case 8:
      return c >= '0' && c <= '7';
    case 10:
      return c >= '0' && c <= '9';
    case 16:
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return false;
}

// Reads the integer tokens of a text from the front; every method leaves `rest` after
// what it has read.
class IntegerReader {
 public:
  explicit IntegerReader(std::string_view text) : rest_(text) {}

  std::optional<mpz_class> wholeText() {
    std::optional<mpz_class> value = parenthesised();
    if (!value || !trimLeadingSpace(rest_).empty()) return std::nullopt;
    return value;
  }

 private:
  std::optional<mpz_class> parenthesised() {
    if (!takeToken('(')) return signedNumber();
    std::optional<mpz_class> value = parenthesised();
    if (!value || !takeToken(')')) return std::nullopt;
    return value;
  }

  std::optional<mpz_class> signedNumber() {
    const bool negative = takeToken('-');
    rest_ = trimLeadingSpace(rest_);
    std::optional<mpz_class> value = unsignedNumber();
    if (value && negative) *value = -*value;
    return value;
  }

  // Decimal, 0x/0X hexadecimal or 0o/0O octal digits, not followed by more of a number.
  std::optional<mpz_class> unsignedNumber() {
    int base = 10;
    if (rest_.size() > 2 && rest_[0] == '0' && (rest_[1] == 'x' || rest_[1] == 'X') && isDigitOfBase(rest_[2], 16)) {
      base = 16;
      rest_.remove_prefix(2);
    } else if (rest_.size() > 2 && rest_[0] == '0' && (rest_[1] == 'o' || rest_[1] == 'O') &&
               isDigitOfBase(rest_[2], 8)) {
      base = 8;
      rest_.remove_prefix(2);
    }
    std::size_t end = 0;
    while (end < rest_.size() && isDigitOfBase(rest_[end], base)) ++end;
    if (end == 0) return std::nullopt;
    const std::string digits(rest_.substr(0, end));
    rest_.remove_prefix(end);
    return mpz_class(digits, base);
  }

  // Skips white space, then takes `token` when it comes next.
  bool takeToken(char token) {
    rest_ = trimLeadingSpace(rest_);
    if (rest_.empty() || rest_.front() != token) return false;
    rest_.remove_prefix(1);
    return true;
  }

  std::string_view rest_;
};

}  // namespace

std::optional<mpz_class> readInteger(std::string_view text) { return IntegerReader(text).wholeText(); }

}  // namespace vantu::support
