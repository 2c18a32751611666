#include "data/statistics/calibration.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/statistics/local_linear_regression.hpp"

namespace vantu {
namespace {

struct ScoreCase {
  const char* name;
  std::vector<double> outcomes;
  std::vector<double> probabilities;
  double score;
};

TEST(CalibrationScore, ClosedFormCases) {
  const ScoreCase cases[] = {
      {"nothing predicted", {}, {}, 1.0},
      {"single prediction", {1.0}, {0.7}, 1.0 - std::fabs(0.7 - 1.0)},
      {"constant probability matching the rate", {1.0, 0.0, 1.0, 0.0}, {0.5, 0.5, 0.5, 0.5}, 1.0},
      // Width 0.0009000000000000119: still the mean-difference form.
      {"narrow width", {0.0, 0.0}, {0.3, 0.3009}, 1.0 - std::fabs((0.3 + 0.3009) / 2.0 - 0.0)},
      // Width 0.0010000000000000009: integrated; a curve at 0 lies about 0.5 from the
      // diagonal, so twice the mean distance passes 1 and the score stops at 0.
      {"width at the threshold", {0.0, 0.0}, {0.5, 0.501}, 0.0},
      {"far from the diagonal", {1.0, 1.0, 1.0}, {0.1, 0.2, 0.3}, 0.0},
  };
  for (const ScoreCase& c : cases) {
    EXPECT_EQ(calibrationScore(c.outcomes, c.probabilities), c.score) << c.name;
  }
}

TEST(CalibrationScore, RegressionOnTheDiagonalScoresOne) {
  const std::vector<double> p = {0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
  EXPECT_NEAR(calibrationScore(p, p), 1.0, 1e-12);
}

// The Simpson combination of the tanh-sinh trapezoid sums with steps 1/2 and 1/4 over
// t in [-3, 3], with nodes and weights computed from their formulas.
double tanhSinhFromFormulas(const std::function<double(double)>& f, double lo, double hi) {
  const double halfPi = std::acos(-1.0) / 2.0;
  const double c = (lo + hi) / 2.0;
  const double r = (hi - lo) / 2.0;
  auto trapezoid = [&](double h) {
    double sum = 0.0;
    const int steps = static_cast<int>(std::lround(3.0 / h));
    for (int k = -steps; k <= steps; ++k) {
      const double t = k * h;
      const double u = std::tanh(halfPi * std::sinh(t));
      const double coshOfSinh = std::cosh(halfPi * std::sinh(t));
      double weight = h * halfPi * std::cosh(t) / (coshOfSinh * coshOfSinh);
      if (k == -steps || k == steps) weight /= 2.0;
      sum += weight * f(c + r * u);
    }
    return sum;
  };
  const double half = trapezoid(0.5);
  const double quarter = trapezoid(0.25);
  return (4.0 * quarter - half) / 3.0 * r;
}

// 1 - 2 * mean |clampedLoess(x) - x| over [lo, hi] by a fine composite Simpson rule: an
// estimate of the true integral, which the first quadrature estimate only approximates.
double fineIntegral(const std::function<double(double)>& f, double lo, double hi) {
  const int intervals = 20000;
  const double h = (hi - lo) / intervals;
  double sum = f(lo) + f(hi);
  for (int k = 1; k < intervals; ++k) sum += f(lo + k * h) * (k % 2 == 1 ? 4.0 : 2.0);
  return sum * h / 3.0;
}

TEST(CalibrationScore, GeneralCaseIsTheFirstTanhSinhEstimate) {
  const struct {
    std::vector<double> outcomes;
    std::vector<double> probabilities;
    double lo;
    double hi;
  } cases[] = {
      // The smoothed rate of x^2 stays below the diagonal: a smooth integrand.
      {{0.01, 0.04, 0.09, 0.16, 0.25, 0.36, 0.49, 0.64, 0.81},
       {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}, 0.1001, 0.8999},
      // A curve that crosses the diagonal and is clamped at 1.
      {{0.0, 0.0, 1.0, 0.0, 1.0, 1.0}, {0.2, 0.35, 0.5, 0.6, 0.7, 0.8}, 0.2001, 0.7999},
      {{1.0, 1.0}, {0.5, 0.9}, 0.5001, 0.8999},
  };
  for (const auto& c : cases) {
    const std::function<double(double)> f = [&](double x) {
      return std::fabs(clampedLoessAt(c.probabilities, c.outcomes, x) - x);
    };
    const double expected = 1.0 - 2.0 * tanhSinhFromFormulas(f, c.lo, c.hi) / (c.hi - c.lo);
    const double score = calibrationScore(c.outcomes, c.probabilities);
    EXPECT_NEAR(score, expected, 1e-13);
    EXPECT_GT(score, 0.0);
  }
  // On the smooth integrand the first estimate is already close to the integral.
  const auto& smooth = cases[0];
  const std::function<double(double)> f = [&](double x) {
    return std::fabs(clampedLoessAt(smooth.probabilities, smooth.outcomes, x) - x);
  };
  EXPECT_NEAR(calibrationScore(smooth.outcomes, smooth.probabilities),
              1.0 - 2.0 * fineIntegral(f, smooth.lo, smooth.hi) / (smooth.hi - smooth.lo), 1e-4);
}

TEST(CalibrationScore, OneEmptySequenceIsAnError) {
  const struct {
    std::vector<double> outcomes;
    std::vector<double> probabilities;
    std::string message;
  } cases[] = {
      {{}, {0.4}, "too few booleans in calibration"},
      {{1.0}, {}, "too few probabilities in calibration"},
  };
  for (const auto& c : cases) {
    try {
      calibrationScore(c.outcomes, c.probabilities);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const std::logic_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vantu
