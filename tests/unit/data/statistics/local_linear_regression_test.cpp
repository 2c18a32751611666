/*
 * Checks a local linear regression that fits a line around x with Gaussian weights, and its
 * variant clamped to [0, 1]. Fits and weights are compared within tolerances, while degenerate
 * samples must give NaN from loessAt and exactly 0 from clampedLoessAt. Samples that cannot
 * determine a line by their size throw instead.
 */
#include "data/statistics/local_linear_regression.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace vantu {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FitCase {
  std::vector<double> xs;
  std::vector<double> ys;
  double x;
  double expected;
  // Absolute bound: 5e-6 is half a unit in the fifth decimal, the precision of the rounded
  // expected values.
  double tolerance;
};

TEST(LocalLinearRegression, FittedValues) {
  // In the third case the neighbours at distance 0.2 have relative weight w = exp(-1.28) = 0.278,
  // so w^2 = 0.0773. By symmetry the fit at 0.4 is the weighted mean (1 + 0.0773) / (1 + 2 *
  // 0.0773) = 0.93305.
  const FitCase cases[] = {
      {{0.0, 1.0}, {0.0, 1.0}, 0.3, 0.3, 1e-12},  // the line through both points
      {{0.1, 0.4, 0.6, 0.9}, {0.0, 0.0, 1.0, 1.0}, 0.5, 0.5, 1e-12},
      // Squared residuals weighted by w^2; weighting them by w would give 0.82132.
      {{0.2, 0.4, 0.6}, {0.0, 1.0, 1.0}, 0.4, 0.93305, 5e-6},
      {{0.2, 0.4, 0.6}, {0.0, 1.0, 1.0}, 0.3, 0.49710, 5e-6},
      // y values beyond the x values take no part.
      {{0.2, 0.4, 0.6}, {0.0, 1.0, 1.0, 100.0}, 0.4, 0.93305, 5e-6},
  };
  for (const FitCase& c : cases) {
    EXPECT_NEAR(loessAt(c.xs, c.ys, c.x), c.expected, c.tolerance) << "at " << c.x;
  }
}

TEST(LocalLinearRegression, KernelWeights) {
  const struct {
    double distance;
    double weight;
    double tolerance;
  } cases[] = {
      {0.0, 3.19154, 5e-6},  // 8 / sqrt(2 pi)
      {0.125, 1.93577, 5e-6},
      {-0.125, 1.93577, 5e-6},
      {1.0, 4.04e-14, 5e-16},
      {5.0, 0.0, 0.0},  // underflows to exactly zero
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(loessKernelWeight(0.5, 0.5 + c.distance), c.weight, c.tolerance) << c.distance;
  }
}

TEST(LocalLinearRegression, DegenerateSamplesGiveNaNClampedToZero) {
  const struct {
    std::vector<double> xs;
    std::vector<double> ys;
    double x;
  } cases[] = {
      {{10.0, 11.0}, {1.0, 1.0}, 0.0},  // every weight is zero
      {{0.2, 0.4}, {kNaN, 1.0}, 0.3},
      {{0.2, kNaN}, {0.0, 1.0}, 0.3},
      {{0.2, 0.4}, {0.0, 1.0}, kNaN},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(std::isnan(loessAt(c.xs, c.ys, c.x)));
    EXPECT_EQ(clampedLoessAt(c.xs, c.ys, c.x), 0.0);
  }
}

TEST(LocalLinearRegression, ExtrapolationIsClamped) {
  // The points lie on y = 5x - 2, which gives -2 at x = 0 and 3 at x = 1.
  const std::vector<double> xs = {0.4, 0.5, 0.6};
  const std::vector<double> ys = {0.0, 0.5, 1.0};
  EXPECT_LT(loessAt(xs, ys, 0.0), 0.0);
  EXPECT_EQ(clampedLoessAt(xs, ys, 0.0), 0.0);
  EXPECT_GT(loessAt(xs, ys, 1.0), 1.0);
  EXPECT_EQ(clampedLoessAt(xs, ys, 1.0), 1.0);
}

// NaN must become 0, which std::clamp would not do, since it returns a NaN value unchanged.
TEST(LocalLinearRegression, Clamp) {
  const struct {
    double value;
    double clamped;
  } cases[] = {{-0.2, 0.0}, {0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}, {1.3, 1.0}, {kNaN, 0.0},
               {-std::numeric_limits<double>::infinity(), 0.0},
               {std::numeric_limits<double>::infinity(), 1.0}};
  for (const auto& c : cases) EXPECT_EQ(clampToUnitInterval(c.value), c.clamped) << c.value;
}

TEST(LocalLinearRegression, RejectsSamplesWithoutAUniqueFit) {
  const std::vector<double> one = {0.5};
  const std::vector<double> two = {0.2, 0.4};
  EXPECT_THROW(loessAt(one, one, 0.5), std::logic_error);
  EXPECT_THROW(loessAt(two, one, 0.5), std::logic_error);  // fewer ys than xs
}

}  // namespace
}  // namespace vantu
