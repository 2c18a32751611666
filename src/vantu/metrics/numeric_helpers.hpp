#pragma once

// Small numeric operations shared by the metrics. All arithmetic is IEEE double in the
// order written, so that results reproduce to the last bit.

#include <concepts>
#include <cstdint>
#include <utility>
#include <vector>

#include <gmpxx.h>

namespace vantu {

// (a − b) raised to the power 2.0 with the C library's pow.
double squaredErrorOfPair(std::pair<double, double> pair);
// |a − b|; not-a-number stays not-a-number.
double absoluteErrorOfPair(std::pair<double, double> pair);
// Log loss of a two-class prediction (expected e, probability p): the class is 1 when
// e > 0.5, else 0; a probability at or beyond the class's end gives 0 or +infinity.
double logLossOfPair(std::pair<double, double> pair);

// The double nearest to an exact integer.
double integerToDouble(const mpz_class& value);
template <std::integral Integer>
double integerToDouble(Integer value) {
  return static_cast<double>(value);
}

namespace detail {
inline double countAsDouble(double value) { return value; }
inline double countAsDouble(const mpz_class& value) { return integerToDouble(value); }
template <std::integral Integer>
double countAsDouble(Integer value) {
  return integerToDouble(value);
}
}  // namespace detail

// x / y as doubles, or 1.0 when the integer y is 0 (tested before any conversion).
// The numerator is a double or an exact integer count.
template <typename Numerator, typename Denominator>
  requires(std::integral<Denominator> || std::same_as<Denominator, mpz_class>)
double ratioOrOne(const Numerator& x, const Denominator& y) {
  if (y == 0) return 1.0;
  return detail::countAsDouble(x) / integerToDouble(y);
}

// log(2.0): a base-2 logarithm is log(x) / lnTwo.
extern const double lnTwo;

// The entropy in bits of the class counts out of the total n, the sum of
// p · log2(p) negated (negative zero for no counts). A zero total gives each count the
// share 1.
double entropyOfCounts(std::int64_t total, const std::vector<std::int64_t>& counts);

}  // namespace vantu
