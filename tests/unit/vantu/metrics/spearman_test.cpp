/*
 * Checks a rank correlation and a plain linear one over lists of pairs. The rank version must
 * depend on nothing but the order and ties within each side, so its cases vary the values, swap
 * the sides and add ties, infinities and NaN. The linear version is checked against fractions
 * worked out by hand.
 */
#include "vantu/metrics/spearman.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vantu {
namespace {

using Pairs = std::vector<std::pair<double, double>>;

Pairs swapped(const Pairs& pairs) {
  Pairs out;
  for (const auto& [x, y] : pairs) out.emplace_back(y, x);
  return out;
}

TEST(SpearmanCorrelation, CorrelatesTheTieAveragedRanks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Pairs pairs;
    double result;  // NaN stands for NaN
  };
  // No pairs give 0.0, while a single pair or a constant side has zero variance and gives NaN. For
  // {3, 0.5}, {1, 0.25}, {2, 0.75} the ranks are (3, 1, 2) and (2, 1, 3), so the result is 1 - 6 *
  // 2 / (3 * 8) = 0.5.
  const Case cases[] = {
      {{}, 0.0},
      {{{1, 2}}, nan},
      {{{1, 5}, {1, 7}, {1, 2}}, nan},
      {{{1, 5}, {2, 5}}, nan},
      {{{1, 10}, {2, 20}, {3, 30}}, 1.0},
      {{{1, 30}, {2, 20}, {3, 10}}, -1.0},
      {{{3, 0.5}, {1, 0.25}, {2, 0.75}}, 0.5},
      {{{1, 1}, {2, 2}, {2, 3}, {3, 4}}, 0.9486832980505138},
      {{{1, 2}, {2, 1}, {3, 4}, {4, 3}}, 0.6},
      // Only the order of each side counts: same order and ties, other values.
      {{{3, 200}, {1, 10}, {2, 3000}}, 0.5},
      {{{30, 2}, {-1, 1}, {2.5, 3}}, 0.5},
      {{{-std::numeric_limits<double>::infinity(), 1}, {0, 2}, {std::numeric_limits<double>::infinity(), 3}}, 1.0},
  };
  for (const Case& c : cases) {
    // Swapping the sides must give the very same double.
    for (const Pairs& pairs : {c.pairs, swapped(c.pairs)}) {
      const double result = spearmanCorrelation(pairs);
      if (std::isnan(c.result)) {
        EXPECT_TRUE(std::isnan(result)) << ::testing::PrintToString(pairs);
      } else {
        EXPECT_EQ(result, c.result) << ::testing::PrintToString(pairs);
      }
    }
  }
}

TEST(SpearmanCorrelation, NegativeZeroTiesWithZero) {
  const double withNegativeZero = spearmanCorrelation(Pairs{{0.0, 1}, {-0.0, 2}, {-3, 0}});
  EXPECT_EQ(withNegativeZero, spearmanCorrelation(Pairs{{0.0, 1}, {0.0, 2}, {-3, 0}}));
  // Ranks (2.5, 2.5, 1) and (2, 3, 1) give 1.5 / sqrt(1.5 * 2) = sqrt(0.75).
  EXPECT_DOUBLE_EQ(withNegativeZero, std::sqrt(0.75));
}

TEST(SpearmanCorrelation, FinishesOnNaNValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaNs tie above every number, so this is the correlation of ranks (1, 2, 3.5, 3.5)
  // with (1, 2, 3, 4).
  const double result = spearmanCorrelation(Pairs{{1, 1}, {2, 2}, {nan, 3}, {nan, 4}});
  // 9 lies above 1 and 2 and is tied like the NaNs, so the ranks are the same.
  EXPECT_EQ(result, spearmanCorrelation(Pairs{{1, 1}, {2, 2}, {9, 3}, {9, 4}}));
}

TEST(PearsonCorrelation, UsesTheValuesThemselves) {
  EXPECT_EQ(pearsonCorrelation(Pairs{}), 0.0);
  EXPECT_TRUE(std::isnan(pearsonCorrelation(Pairs{{1, 2}})));
  // Exactly, cov = 13/9 and var_x = var_y = 14/9, so r = 13/14.
  EXPECT_DOUBLE_EQ(pearsonCorrelation(Pairs{{1, 2}, {2, 4}, {4, 5}}), 13.0 / 14.0);
  EXPECT_EQ(pearsonCorrelation(Pairs{{1, 2}, {2, 4}, {3, 6}}), 1.0);
}

}  // namespace
}  // namespace vantu
