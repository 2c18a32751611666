#include "data/statistics/score_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "data/statistics/natural_merge_sort.hpp"

namespace vantu {
namespace {

const double nan = std::nan("");

// The values of the score order, NaN written as such.
std::string orderedValues(const std::vector<double>& values, ValueDirection direction) {
  const std::vector<double> scores(values.size(), 0.0);
  std::string text;
  for (const auto& [value, score] : scoreOrder(values, scores, direction)) {
    text += (std::isnan(value) ? std::string("NaN") : std::to_string(static_cast<int>(value * 10))) + " ";
  }
  return text;
}

TEST(ScoreOrder, NaNValuesEndWhereTheMergeSortPutsThem) {
  struct Case {
    std::vector<double> values;
    std::string ascending, descending;
  };
  const Case cases[] = {
      {{1, nan}, "NaN 10 ", "10 NaN "},
      {{nan, 1}, "10 NaN ", "NaN 10 "},
      {{1, 2, nan, 0.5}, "5 NaN 10 20 ", "20 10 NaN 5 "},
      {{2, 1, nan}, "NaN 10 20 ", "20 10 NaN "},
      {{3, 1, 2}, "10 20 30 ", "30 20 10 "},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orderedValues(c.values, ValueDirection::Small), c.ascending) << c.ascending;
    EXPECT_EQ(orderedValues(c.values, ValueDirection::Big), c.descending) << c.ascending;
  }
}

TEST(ScoreOrder, EqualKeysKeepItemOrderAndBigReversesIt) {
  const std::vector<std::int64_t> lengths = {2, 1, 2, 1};
  const std::vector<double> scores = {0.1, 0.2, 0.3, 0.4, 0.5};  // one more score than lengths
  using Order = std::vector<std::pair<std::int64_t, double>>;
  EXPECT_EQ(scoreOrder(lengths, scores, ValueDirection::Small),
            (Order{{1, 0.2}, {1, 0.4}, {2, 0.1}, {2, 0.3}}));
  EXPECT_EQ(scoreOrder(lengths, scores, ValueDirection::Big),
            (Order{{2, 0.3}, {2, 0.1}, {1, 0.4}, {1, 0.2}}));
}

TEST(ScoreOrder, MergeSortIsStable) {
  std::mt19937_64 random(24);
  for (int round = 0; round < 200; ++round) {
    std::uniform_int_distribution<int> size(0, 300), key(0, round % 20);
    std::vector<std::pair<int, int>> elements(size(random));
    for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = {key(random), static_cast<int>(i)};
    if (round % 3 == 1) std::sort(elements.begin(), elements.end());  // long ascending runs
    if (round % 3 == 2) std::reverse(elements.begin(), elements.end());
    std::vector<std::pair<int, int>> expected = elements;
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
    naturalMergeSort(elements, [](auto& a, auto& b) { return a.first > b.first; });
    EXPECT_EQ(elements, expected) << round;
  }
}

TEST(ScoreOrder, QuarterSizeRoundsDown) {
  for (std::size_t n = 0; n < 10; ++n) {
    EXPECT_EQ(quarterSize(std::vector<double>(n)), static_cast<std::int64_t>(n / 4)) << n;
  }
}

// The scores are added in the score order: twelve items with values 1 to 12, of which
// the three smallest carry 1e16, 1, 1 and the three largest 1, 1, 1e16. From the small
// end each 1 is lost to rounding; from the big end the two 1s are added first.
TEST(ScoreOrder, MeanScoreAddsTheQuarterInScoreOrder) {
  std::vector<double> values, scores;
  for (int i = 1; i <= 12; ++i) values.push_back(i);
  scores = {1e16, 1, 1, 0, 0, 0, 0, 0, 0, 1e16, 1, 1};
  EXPECT_EQ(featuroidMeanScore(scores, values, 3, ValueDirection::Small), 1e16 / 3.0);
  EXPECT_EQ(featuroidMeanScore(scores, values, 3, ValueDirection::Big), (1e16 + 2) / 3.0);
}

TEST(ScoreOrder, MeanScoreOfShortOrEmptyQuarters) {
  const std::vector<double> scores = {0.5, 0.25, 0.75, 1.0};
  EXPECT_TRUE(
      std::isnan(featuroidMeanScore(scores, std::vector<double>{1, 2, 3, 4}, 0, ValueDirection::Small)));
  // Fewer pairs than the quarter: all of them are added, the sum divided by the quarter.
  EXPECT_EQ(featuroidMeanScore(scores, std::vector<double>{4}, 2, ValueDirection::Big), 0.25);
  // Of two equal largest lengths, the later item comes first.
  EXPECT_EQ(featuroidMeanScore(scores, std::vector<std::int64_t>{3, 3, 1, 2}, 1, ValueDirection::Big), 0.25);
}

}  // namespace
}  // namespace vantu
