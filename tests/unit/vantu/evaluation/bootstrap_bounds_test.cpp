/*
 * Checks that confidence bounds are picked from the sorted values themselves, at equal distances
 * from both ends. A table fixes the chosen ranks for various sizes and levels; further tests cover
 * a custom ordering, empty input, levels outside 0 to 1 and NaN among the values. The values 1 to
 * n make each bound equal to its own rank.
 */
#include "vantu/evaluation/bootstrap_bounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace vantu {
namespace {

std::vector<double> oneTo(int n) {
  std::vector<double> values(n);
  // The generator is seeded with n, so a given size has the same order on every run of one build.
  std::iota(values.begin(), values.end(), 1.0);
  // Shuffled, so that the bounds must come from a sorted copy.
  std::shuffle(values.begin(), values.end(), std::mt19937(n));
  return values;
}

struct BoundsCase {
  const char* description;
  double level;
  std::vector<double> values;
  double lower;
  double upper;
};

// With k values cut from each end, the bounds are the values of rank k + 1 and n - k: 100 values
// with k = 2 give 3 and 98. At level 0, four values stop at k = 1, giving 2 and 3, since k = 2
// would cross the bounds as 3 and 2.
TEST(ConfidenceBounds, PicksTheOrderStatisticsOfTheSortedValues) {
  const BoundsCase cases[] = {
      {"single value", 0.95, {7.5}, 7.5, 7.5},
      {"single value at level 0", 0.0, {7.5}, 7.5, 7.5},
      {"single value at level 1", 1.0, {7.5}, 7.5, 7.5},
      {"unsorted, k = 0", 0.95, {3, 1, 2}, 1, 3},
      {"39 values, k = 0", 0.95, oneTo(39), 1, 39},
      {"40 values, k = 1", 0.95, oneTo(40), 2, 39},
      {"100 values", 0.95, oneTo(100), 3, 98},
      // Only the 0.0001 term lifts x above 13 and 25.
      {"519 values", 0.95, oneTo(519), 14, 506},
      {"999 values", 0.95, oneTo(999), 26, 974},
      {"1000 values", 0.95, oneTo(1000), 26, 975},
      {"duplicates", 0.95, {5, 5, 5}, 5, 5},
      {"duplicate pairs", 0.95, {2, 1, 2, 1}, 1, 2},
      {"level 0, k reduced to stay in range", 0.0, {4, 3, 2, 1}, 2, 3},
      {"level 0, two values", 0.0, {2, 1}, 1, 2},
      {"level 0, three values", 0.0, {1, 3, 2}, 2, 2},
      {"level 1 keeps the extremes", 1.0, oneTo(1000), 1, 1000},
  };
  for (const BoundsCase& c : cases) {
    const auto [lower, upper] = confidenceBounds(c.level, c.values);
    EXPECT_EQ(lower, c.lower) << c.description;
    EXPECT_EQ(upper, c.upper) << c.description;
  }
}

TEST(ConfidenceBounds, DefaultLevelIsNinetyFivePercent) { EXPECT_EQ(defaultConfidenceLevel, 0.95); }

TEST(ConfidenceBounds, TakesAnyOrdering) {
  // Under a descending order "c" sorts first, so the lower bound is the alphabetically largest
  // string.
  const auto [lower, upper] = confidenceBounds(std::greater<std::string>(), defaultConfidenceLevel,
                                               std::vector<std::string>{"b", "c", "a"});
  EXPECT_EQ(lower, "c");
  EXPECT_EQ(upper, "a");
}

TEST(ConfidenceBounds, EmptyValuesAreAnError) {
  EXPECT_THROW(confidenceBounds(defaultConfidenceLevel, {}), NoBootstrapValues);
}

TEST(ConfidenceBounds, StaysInsideTheValuesForAnyLevel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN level compares false with everything, so a range check built on comparisons alone could
  // let it through to the index.
  for (const double level : {-5.0, 1.5, nan, -std::numeric_limits<double>::infinity()}) {
    for (const int n : {1, 2, 5}) {
      const auto [lower, upper] = confidenceBounds(level, oneTo(n));
      EXPECT_GE(lower, 1);
      EXPECT_LE(upper, n);
    }
  }
}

// Plain `<` is no valid sort order once NaN is present, so NaN needs a fixed place. Five values at
// the default level have k = 0, which makes the bounds the first and last sorted values: 1 and
// NaN.
TEST(ConfidenceBounds, NotANumberSortsLast) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto [lower, upper] = confidenceBounds(defaultConfidenceLevel, {nan, 3, nan, 1, 2});
  EXPECT_EQ(lower, 1);
  EXPECT_TRUE(std::isnan(upper));
}

}  // namespace
}  // namespace vantu
