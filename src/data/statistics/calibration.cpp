#include "data/statistics/calibration.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "data/statistics/local_linear_regression.hpp"

namespace vantu {
namespace {

// One node of the tanh-sinh substitution x = c + r * u, u = tanh(pi/2 * sinh t), with
// its weight in the trapezoid sum.
struct QuadratureNode {
  double u;
  double weight;
};

// Odd multiples of 1/2 (step 1/2).
constexpr std::array<QuadratureNode, 3> kHalfStepOddNodes = {{
    {0.6742714922484359, 0.4829882897061506},
    {0.9975148564572244, 0.009171583494963921},
    {0.9999999888756649, 1.071560227847152e-07},
}};

// Whole t from 1 to 3 (step 1/2); the end node t = 3 carries half its weight.
constexpr std::array<QuadratureNode, 3> kHalfStepEvenNodes = {{
    {0.9513679640727469, 0.11501119725739434},
    {0.9999774771924616, 0.00013310025687635846},
    {0.999999999999957, 3.395446068634773e-13},
}};

// Odd multiples of 1/4 (step 1/4).
constexpr std::array<QuadratureNode, 6> kQuarterStepNodes = {{
    {0.3772097381640342, 0.3474036898118141},
    {0.8595690586898966, 0.1327695688570135},
    {0.9870405605073769, 0.019096435892708076},
    {0.9996882640283532, 0.0007256294369753284},
    {0.9999992047371147, 2.99592534079268e-06},
    {0.9999999999528565, 2.9077914535639456e-10},
}};

constexpr double kCentreWeight = 0.7853981633974483;  // pi/4

// The first estimate of tanh-sinh quadrature of f over [lo, hi]: the trapezoid sums
// with steps 1/2 and 1/4 over t in [-3, 3], combined by Simpson's rule.
template <typename F>
double tanhSinhFirstEstimate(F f, double lo, double hi) {
  const double centre = (lo + hi) * 0.5;
  const double radius = (hi - lo) * 0.5;
  auto sumOver = [&](const auto& nodes) {
    double sum = 0.0;
    for (const QuadratureNode& node : nodes) {
      sum += node.weight * (f(centre + radius * node.u) + f(centre - radius * node.u));
    }
    return sum;
  };
  const double sumA = sumOver(kHalfStepOddNodes);
  const double sumB = sumOver(kHalfStepEvenNodes);
  const double sumC = sumOver(kQuarterStepNodes);
  const double halfStepSum = (kCentreWeight * f(centre) + sumB) + sumA;
  const double quarterStepSum = sumC + halfStepSum * 0.5;
  const double simpson = (quarterStepSum * 4.0 - halfStepSum) / 3.0;
  return simpson * radius;
}

double mean(std::span<const double> values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

struct Range {
  double min;
  double max;
};

Range rangeOf(std::span<const double> values) {
  Range range{values.front(), values.front()};
  for (double v : values) {
    if (v < range.min) range.min = v;
    if (v > range.max) range.max = v;
  }
  return range;
}

double generalCalibrationScore(std::span<const double> outcomes,
                               std::span<const double> probabilities, Range range) {
  const double lo = range.min + 0.0001;
  const double hi = range.max - 0.0001;
  auto distanceFromDiagonal = [&](double x) {
    return std::fabs(clampedLoessAt(probabilities, outcomes, x) - x);
  };
  const double integral = tanhSinhFirstEstimate(distanceFromDiagonal, lo, hi);
  const double ratio = (integral + integral) / (hi - lo);
  return ratio >= 1.0 ? 0.0 : 1.0 - ratio;
}

}  // namespace

double calibrationScore(std::span<const double> outcomes, std::span<const double> probabilities) {
  if (outcomes.empty() && probabilities.empty()) return 1.0;
  if (outcomes.empty()) throw std::logic_error("too few booleans in calibration");
  if (probabilities.empty()) throw std::logic_error("too few probabilities in calibration");

  const Range range = rangeOf(probabilities);
  if (range.max - range.min < 0.001) {
    return 1.0 - std::fabs(mean(probabilities) - mean(outcomes));
  }
  return generalCalibrationScore(outcomes, probabilities, range);
}

}  // namespace vantu
