/*
 * Checks ranking with ties, the minimum and maximum of a list, and the packing of doubles into a
 * vector. Small tables fix the exact results, while larger generated inputs check rules that hold
 * for any data, such as the sum of the ranks. NaN and negative zero get special attention, because
 * ordinary comparison does not order the first or tell the second from zero.
 */
#include "vantu/metrics/ranking.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace vantu {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(FractionalRanks, TiedValuesShareTheMeanOfTheirPositions) {
  struct Case {
    std::vector<double> input;
    std::vector<double> ranks;
  };
  // Positions count from 1 in ascending order. For {10, 30, 20, 20} the two 20s hold positions 2
  // and 3, so each gets 2.5 and 30 gets 4.
  const Case cases[] = {
      {{}, {}},
      {{42}, {1}},
      {{10, 30, 20, 20}, {1, 4, 2.5, 2.5}},
      {{3, 1, 2}, {3, 1, 2}},
      {{5, 5, 5}, {2, 2, 2}},
      {{5, 5, 5, 5}, {2.5, 2.5, 2.5, 2.5}},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {{5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}},
      {{2, -1, 7, 2, 2, -1}, {4, 1.5, 6, 4, 4, 1.5}},
      {{0.0, -0.0, -3}, {2.5, 2.5, 1}},
      {{inf, 1, inf}, {2.5, 1, 2.5}},
      {{inf, -inf, 0, -inf}, {4, 1.5, 3, 1.5}},
  };
  for (const Case& c : cases) EXPECT_EQ(fractionalRanks(c.input), c.ranks) << ::testing::PrintToString(c.input);
}

TEST(FractionalRanks, ShufflingTheInputShufflesTheRanks) {
  std::mt19937 random(7);
  std::vector<double> values(2000);
  for (double& v : values) v = std::uniform_int_distribution<int>(0, 300)(random);  // many ties
  const std::vector<double> ranks = fractionalRanks(values);
  const double n = static_cast<double>(values.size());
  // A tied group shares the mean of its positions, so the total stays 1 + 2 + ... + n, here
  // 2001000. Ranks are whole or half numbers, which doubles of this size add exactly, so EXPECT_EQ
  // works.
  EXPECT_EQ(std::accumulate(ranks.begin(), ranks.end(), 0.0), n * (n + 1) / 2);

  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<double> shuffled;
  for (const std::size_t i : order) shuffled.push_back(values[i]);
  const std::vector<double> shuffledRanks = fractionalRanks(shuffled);
  // shuffled[k] is values[order[k]], so the ranks must follow the same mapping.
  for (std::size_t k = 0; k < order.size(); ++k) ASSERT_EQ(shuffledRanks[k], ranks[order[k]]) << k;
}

TEST(FractionalRanks, NaNsRankAboveEveryNumberAndTie) {
  const double nan = std::nan("");
  EXPECT_EQ(fractionalRanks(std::vector<double>{nan, 1, nan, 0, inf}), (std::vector<double>{4.5, 2, 4.5, 1, 3}));
  // Many NaNs scattered among numbers: the sort still finishes with one rank each.
  std::vector<double> values;
  // std::sort needs a strict weak ordering, and plain < is not one once NaN is mixed with numbers.
  // Every third value is NaN here, so the ranking must order them by a rule of its own.
  for (int i = 0; i < 5000; ++i) values.push_back(i % 3 == 0 ? nan : static_cast<double>(i % 17));
  const std::vector<double> ranks = fractionalRanks(values);
  ASSERT_EQ(ranks.size(), values.size());
  const double n = static_cast<double>(values.size());
  EXPECT_EQ(std::accumulate(ranks.begin(), ranks.end(), 0.0), n * (n + 1) / 2);
}

TEST(MinimumAndMaximumOfDoubles, WalkTheListWithTheirTieRules) {
  const double nan = std::nan("");
  struct Case {
    std::vector<double> values;
    double minimum;
    double maximum;  // NaN stands for NaN
  };
  // The results fit a walk from the left: the minimum keeps its current value only if that is <=
  // the next one, and the maximum moves on only if its current value is <= the next. So {0.5, 0.2,
  // nan} ends with NaN as minimum but 0.5 as maximum, and of two equal zeros the minimum is the
  // first and the maximum the last.
  const Case cases[] = {
      {{0.3, 0.1, 0.2}, 0.1, 0.3},
      {{0.7}, 0.7, 0.7},
      {{0.0, -0.0}, 0.0, -0.0},
      {{-0.0, 0.0}, -0.0, 0.0},
      {{0.5, nan, 0.2}, 0.2, 0.5},
      {{0.5, 0.2, nan}, nan, 0.5},
      {{nan, 0.5}, 0.5, nan},
  };
  for (const Case& c : cases) {
    const std::string where = ::testing::PrintToString(c.values);
    const std::optional<double> minimum = minimumOfDoubles(c.values);
    const std::optional<double> maximum = maximumOfDoubles(c.values);
    ASSERT_TRUE(minimum && maximum) << where;
    for (const auto& [got, want] : {std::pair{*minimum, c.minimum}, std::pair{*maximum, c.maximum}}) {
      // NaN is unequal to itself, so it needs its own check.
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << where;
      } else {
        EXPECT_EQ(got, want) << where;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << where;
      }
    }
  }
  EXPECT_FALSE(minimumOfDoubles({}).has_value());
  EXPECT_FALSE(maximumOfDoubles({}).has_value());
}

TEST(PackDoubles, KeepsEveryElementInOrder) {
  EXPECT_TRUE(packDoubles({}).empty());
  EXPECT_EQ(packDoubles(std::vector<double>{0.5, 0.25, 1.0}), (std::vector<double>{0.5, 0.25, 1.0}));
  std::vector<double> many(1000);
  std::iota(many.begin(), many.end(), 0.0);
  EXPECT_EQ(packDoubles(many), many);
}

}  // namespace
}  // namespace vantu
