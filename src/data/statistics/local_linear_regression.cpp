/*
 * Fits a straight line around one x, with nearby sample points weighing most, and evaluates it
 * there. Each call to loessAt weights the sample afresh into two columns and a right-hand side,
 * solves for the line and discards it, so the cost of a call grows linearly with the sample. A NaN
 * passes through the arithmetic unchecked until the clamp turns it into 0.
 */
#include "data/statistics/local_linear_regression.hpp"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "support/fatal.hpp"

namespace vantu {
namespace {

constexpr double kBandwidthFactor = 8.0;  // the reciprocal of the bandwidth 1/8

double standardNormalDensity(double z) {
  static const double logSqrtTwoPi = std::log(2.5066282746310007);
  // The exponential underflows to 0 for distant points: a sample 5 away from x has z = 40 and an
  // exponent below -800.
  return std::exp(-(z * z) / 2.0 - logSqrtTwoPi);
}

double dot(const std::vector<double>& u, const std::vector<double>& v) {
  double sum = 0.0;
  for (std::size_t i = 0; i < u.size(); ++i) sum += u[i] * v[i];
  return sum;
}

struct Line {
  double intercept;
  double slope;
};

// Least squares for the n x 2 system [column0 column1] c = b: Gram-Schmidt QR of the
// two columns, then back substitution of R c = Q^T b.
Line leastSquaresLine(const std::vector<double>& column0, const std::vector<double>& column1,
                      const std::vector<double>& b) {
  const std::size_t n = column0.size();
  const double r00 = std::sqrt(dot(column0, column0));
  std::vector<double> q0(n);
  for (std::size_t i = 0; i < n; ++i) q0[i] = column0[i] / r00;

  const double r01 = dot(q0, column1);
  std::vector<double> q1(n);
  // Removing the part of column1 that lies along q0 leaves what the intercept cannot explain. If
  // nothing is left, r11 is 0 and the division below gives NaN, which reaches both coefficients.
  for (std::size_t i = 0; i < n; ++i) q1[i] = column1[i] - r01 * q0[i];
  const double r11 = std::sqrt(dot(q1, q1));
  for (std::size_t i = 0; i < n; ++i) q1[i] = q1[i] / r11;

  // The slope comes first because the intercept is computed from it. With unit weights and points
  // (0, 1) and (1, 3), the slope is 2 and the intercept 1.
  const double slope = dot(q1, b) / r11;
  const double intercept = (dot(q0, b) - r01 * slope) / r00;
  return {intercept, slope};
}

}  // namespace

double loessKernelWeight(double x, double samplePoint) {
  return kBandwidthFactor * standardNormalDensity(kBandwidthFactor * (x - samplePoint));
}

double loessAt(std::span<const double> xs, std::span<const double> ys, double x) {
  const std::size_t n = xs.size();
  if (n < 2) support::fatal("local linear regression needs at least two sample points");
  if (ys.size() < n) support::fatal("local linear regression needs a y for every x");

  std::vector<double> interceptColumn(n), slopeColumn(n), rightHandSide(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double w = loessKernelWeight(x, xs[i]);
    interceptColumn[i] = w;
    // The slope column holds xs[i] itself, not its distance from x, so the intercept belongs to x
    // = 0 and the line still has to be evaluated at x.
    slopeColumn[i] = w * xs[i];
    rightHandSide[i] = w * ys[i];
  }
  const Line line = leastSquaresLine(interceptColumn, slopeColumn, rightHandSide);
  return line.intercept + line.slope * x;
}

double clampToUnitInterval(double value) {
  // NaN needs its own test, since it fails both comparisons and would otherwise be returned
  // unchanged.
  if (std::isnan(value) || value < 0.0) return 0.0;
  if (value >= 1.0) return 1.0;
  return value;
}

double clampedLoessAt(std::span<const double> xs, std::span<const double> ys, double x) {
  return clampToUnitInterval(loessAt(xs, ys, x));
}

}  // namespace vantu
