/*
 * Small floating-point formulas over pairs and counts, each free of state apart from the constant
 * lnTwo that the entropy uses.
 */
#include "vantu/metrics/numeric_helpers.hpp"

#include <cmath>

#include "support/number_text.hpp"

namespace vantu {

const double lnTwo = std::log(2.0);

double squaredErrorOfPair(std::pair<double, double> pair) {
  const double difference = pair.first - pair.second;
  return std::pow(difference, 2.0);
}

double absoluteErrorOfPair(std::pair<double, double> pair) { return std::fabs(pair.first - pair.second); }

double logLossOfPair(std::pair<double, double> pair) {
  const auto [expected, probability] = pair;
  const bool positiveClass = expected > 0.5;
  if (positiveClass) {
    // The ends are tested first so that a probability outside 0 to 1 never gives the logarithm of
    // a negative number. Not-a-number fails both tests and passes through to the result.
    if (probability >= 1.0) return -std::log(1.0);
    if (probability <= 0.0) return -std::log(0.0);
    return -std::log(probability);
  }
  if (probability >= 1.0) return -std::log(0.0);
  if (probability <= 0.0) return -std::log(1.0);
  return -std::log(1.0 - probability);
}

double integerToDouble(const mpz_class& value) {
  if (value.fits_slong_p()) return static_cast<double>(value.get_si());
  // mpz_get_d truncates; the decimal text read back gives the nearest double.
  return support::decimalToDouble(value.get_str());
}

// Counts 2, 1 and 1 of a total of 4 give 0.5 * -1 + 0.25 * -2 + 0.25 * -2 = -1.5, so 1.5 bits.
// With a nonzero total each count must be above zero, as a share of 0 yields 0 times minus
// infinity, which is not a number.
double entropyOfCounts(std::int64_t total, const std::vector<std::int64_t>& counts) {
  double sum = 0.0;
  for (std::int64_t count : counts) {
    if (total == 0) {
      sum = sum + std::log(1.0) / lnTwo;
    } else {
      const double share = static_cast<double>(count) / static_cast<double>(total);
      sum = sum + share * (std::log(share) / lnTwo);
    }
  }
  return -sum;
}

}  // namespace vantu
