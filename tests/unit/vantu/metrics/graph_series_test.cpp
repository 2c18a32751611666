/*
 * Checks the calibration curve that calibrationGraphPoints builds from outcomes and probabilities.
 * Its x values are the hundredths strictly between the least and the greatest probability, and its
 * y values come from a regression of outcomes on probabilities, clamped to [0, 1]. xsOf extracts
 * the x values and grid computes the expected ones as products i * 0.01, so the two can be
 * compared exactly.
 */
#include "vantu/metrics/graph_series.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace vantu {
namespace {

std::vector<double> xsOf(const GraphSeries& series) {
  std::vector<double> xs;
  for (const auto& point : series.graphPoints) xs.push_back(point.first);
  return xs;
}

// The grid values i * 0.01 for i in [first, last].
std::vector<double> grid(int first, int last) {
  std::vector<double> xs;
  for (int i = first; i <= last; ++i) xs.push_back(i * 0.01);
  return xs;
}

TEST(CalibrationGraph, PointsLieStrictlyInsideTheRangeOfProbabilities) {
  const struct {
    const char* name;
    std::vector<double> probabilities;
    std::vector<double> xs;
  } cases[] = {
      {"neither end is a point", {0.3, 0.6}, grid(31, 59)},
      {"70 * 0.01 lies above 0.7", {0.9, 0.7}, grid(70, 89)},
      {"from 0.5 the first point is 0.51", {0.5, 0.55, 0.53}, grid(51, 54)},
      {"whole grid", {0.005, 0.5, 0.995}, grid(1, 99)},
      {"wider than the grid", {-3.0, 7.0}, grid(1, 99)},
      {"no hundredth in between", {0.501, 0.509}, {}},
      {"all equal", {0.4, 0.4, 0.4}, {}},
      {"a single entity", {0.4}, {}},
      {"no entity at all", {}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<double> outcomes(c.probabilities.size(), 1.0);
    EXPECT_EQ(xsOf(calibrationGraphPoints(outcomes, c.probabilities)), c.xs) << c.name;
  }
  // In doubles 70 * 0.01 comes out just above 0.7, which is why hundredth 70 counts as strictly
  // inside a range that starts at 0.7.
  EXPECT_EQ(grid(70, 70).front(), 0.7000000000000001);
}

TEST(CalibrationGraph, ValuesAreTheClampedRegressionOfOutcomesOnProbabilities) {
  const std::vector<double> outcomes = {0.0, 1.0, 1.0};
  const std::vector<double> probabilities = {0.2, 0.4, 0.6};
  const GraphSeries series = calibrationGraphPoints(outcomes, probabilities);
  ASSERT_EQ(series.graphPoints.size(), 39u);
  // The range end 0.2 is excluded, so the points run from hundredth 21 to 59 and hundredth n sits
  // at index n - 21.
  const auto& atPointFour = series.graphPoints[40 - 21];
  EXPECT_EQ(atPointFour.first, 0.4);
  EXPECT_NEAR(atPointFour.second, 0.93305, 5e-6);
  EXPECT_NEAR(series.graphPoints[30 - 21].second, 0.49710, 5e-6);
  for (const auto& [x, y] : series.graphPoints) {
    EXPECT_GE(y, 0.0) << x;
    EXPECT_LE(y, 1.0) << x;
  }

  // The line through (0.3, -1) and (0.6, 2) leaves [0, 1] at both ends of the grid.
  const GraphSeries steep = calibrationGraphPoints({-1.0, 2.0}, {0.3, 0.6});
  // The slope is 10, so the line gives -0.9 at 0.31, 0.5 at 0.45 and 1.9 at 0.59; clamping turns
  // the outer two into exactly 0 and 1.
  ASSERT_EQ(steep.graphPoints.size(), 29u);
  EXPECT_EQ(steep.graphPoints.front().second, 0.0);
  EXPECT_NEAR(steep.graphPoints[45 - 31].second, 0.5, 1e-9);
  EXPECT_EQ(steep.graphPoints.back().second, 1.0);
}

TEST(CalibrationGraphPoints, FewerOutcomesThanProbabilitiesBreakTheRegression) {
  EXPECT_THROW(calibrationGraphPoints({1.0}, {0.2, 0.8}), std::logic_error);
  EXPECT_TRUE(calibrationGraphPoints({}, {}).graphPoints.empty());
}

}  // namespace
}  // namespace vantu
