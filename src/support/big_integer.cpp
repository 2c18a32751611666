#include "support/big_integer.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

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

}  // namespace vantu::support
