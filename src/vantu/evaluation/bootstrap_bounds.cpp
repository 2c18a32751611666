#include "vantu/evaluation/bootstrap_bounds.hpp"

#include <cmath>
#include <string>

#include "vantu/vantu_exception.hpp"

namespace vantu {

NoBootstrapValues::NoBootstrapValues()
    : std::invalid_argument(std::string(kNoBootstrapValues)) {}

std::size_t confidenceCutCount(double level, std::size_t n) {
  const double x = ((1.0 - level) + 0.0001) * static_cast<double>(n) / 2.0;
  if (!(x >= 1.0)) return 0;  // also a level that is not a number
  const double lastPosition = static_cast<double>(n - 1);
  std::size_t k = static_cast<std::size_t>(std::min(std::floor(x), lastPosition));
  if (2 * k >= n) --k;
  return k;
}

std::pair<double, double> confidenceBounds(double level, std::vector<double> values) {
  // A strict weak order: numbers ascending, then every value that is not a number.
  const auto numericThenNaN = [](double a, double b) {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
  };
  return confidenceBounds(numericThenNaN, level, std::move(values));
}

}  // namespace vantu
