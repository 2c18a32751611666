#include "data/statistics/feature_p_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/same_double.hpp"

namespace vantu {
namespace {

using testing::expectSameDouble;

const double nan = std::nan("");

TEST(FeaturePValues, MannWhitneyLowerTail) {
  struct Case {
    long total;
    double rankSum;
    long count;
    double p;
  };
  const Case cases[] = {
      {10, 7.0, 3, 0.01518423611712699},   // ranks 1, 2 and 4
      {10, 6.0, 3, 0.008351701923580755},  // the first three items
      {10, 16.5, 3, 0.5},                  // the expected rank sum: z = 0
      {4, 10.0, 4, nan},                   // every item carries it
      {10, 0.0, 0, nan},
      {3, 10.0, 4, nan},  // more items than the total: the root of a negative number
      {10, nan, 3, nan},
      {10000, 12502500.0, 5000, 0.0},  // z near -87: erfc underflows
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.total) + " " + std::to_string(c.rankSum) + " " + std::to_string(c.count);
    // The big-integer counts and the 64-bit ones give the same doubles.
    expectSameDouble(mannWhitneyLowerTailP(mpz_class(c.total), c.rankSum, mpz_class(c.count)), c.p, label);
    expectSameDouble(mannWhitneyLowerTailP(static_cast<std::uint64_t>(c.total), c.rankSum,
                                           static_cast<std::uint64_t>(c.count)),
                     c.p, label + " (64 bits)");
  }
  // Two items tied for the first place share rank 1.5: no tie correction.
  EXPECT_NEAR(mannWhitneyLowerTailP(4, 1.5 + 1.5, 2), 0.0606676, 5e-8);
}

TEST(FeaturePValues, ExistentialMeanScore) {
  EXPECT_EQ(existentialMeanScore(1.5, 3), 0.5);
  EXPECT_EQ(existentialMeanScore(1.5, mpz_class(3)), 0.5);
  EXPECT_TRUE(std::isnan(existentialMeanScore(0.0, 0)));
  EXPECT_TRUE(std::isnan(existentialMeanScore(nan, 2)));
}

TEST(FeaturePValues, DirectionFromTheSignOfZ) {
  const double infinity = std::numeric_limits<double>::infinity();
  const std::pair<double, ValueDirection> cases[] = {
      {1.5, ValueDirection::Small}, {infinity, ValueDirection::Small}, {0.0, ValueDirection::Big},
      {-0.0, ValueDirection::Big},  {-2.0, ValueDirection::Big},       {nan, ValueDirection::Big},
  };
  for (const auto& [z, direction] : cases) EXPECT_EQ(directionOfStatistic(z), direction) << z;
}

struct NumericalCase {
  std::vector<double> ranks, scores;
  ValueDirection direction;
  std::optional<double> p;  // not checked when absent; to 1e-7 when `roughP`
  long count;
  double meanScore;
  bool roughP = false;
};

void expectTest(const NumericalFeatureTest& test, const NumericalCase& c, const std::string& label) {
  EXPECT_EQ(test.direction, c.direction) << label;
  if (c.p && c.roughP) {
    EXPECT_NEAR(test.pValue, *c.p, 1e-7) << label;
  } else if (c.p) {
    expectSameDouble(test.pValue, *c.p, label);
  }
  EXPECT_EQ(test.count, c.count) << label;
  expectSameDouble(test.meanScore, c.meanScore, label);
}

TEST(FeaturePValues, NumericalTestOfLengths) {
  const std::vector<double> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> eightScores = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
  struct Case {
    NumericalCase expected;
    std::vector<std::int64_t> lengths;
  };
  const Case cases[] = {
      {{{1}, {0.5}, ValueDirection::Big, nan, 0, nan}, {4}},
      {{{1, 2}, {0.5, 0.25}, ValueDirection::Big, nan, 0, nan}, {4, 9}},
      // A p-value although the quarter is empty.
      {{{1, 2, 3}, {0.1, 0.2, 0.3}, ValueDirection::Small, 0.11718508719813805, 0, nan}, {1, 2, 3}},
      {{{1, 2, 3, 4}, {0.1, 0.2, 0.3, 0.4}, ValueDirection::Small, 0.4969058, 1, 0.2, true}, {2, 1, 4, 3}},
      {{{1, 2, 3, 4}, {0.1, 0.2, 0.3, 0.4}, ValueDirection::Big, 0.0415401, 1, 0.1, true}, {4, 3, 2, 1}},
      {{eight, eightScores, ValueDirection::Small, std::nullopt, 2, 0.15000000000000002},
       {0, 1, 2, 3, 4, 9, 9, 9}},
      // The equal largest lengths come in reverse item order: the third and second items.
      {{eight, eightScores, ValueDirection::Big, std::nullopt, 2, 0.25}, {9, 9, 9, 4, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    expectTest(numericalFeatureTest(c.expected.ranks, c.expected.scores, c.lengths), c.expected,
               ::testing::PrintToString(c.lengths));
  }
}

TEST(FeaturePValues, NumericalTestOfValues) {
  const std::vector<double> seven = {1, 2, 3, 4, 5, 6, 7};
  const std::vector<double> sevenScores = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
  struct Case {
    NumericalCase expected;
    std::vector<double> values;
  };
  const Case cases[] = {
      {{{1, 2, 3}, {0.1, 0.2, 0.3}, ValueDirection::Small, 0.11718508719813805, 0, nan}, {10, 20, 30}},
      {{{1, 2, 3}, {0.1, 0.2, 0.3}, ValueDirection::Big, 0.11718508719813805, 0, nan}, {30, 20, 10}},
      {{{1, 2}, {0.1, 0.2}, ValueDirection::Big, nan, 0, nan}, {1, 2}},
      // Of the two smallest values the first item's score, of the two largest the last's.
      {{seven, sevenScores, ValueDirection::Small, std::nullopt, 1, 0.1}, {1, 4, 1, 5, 6, 8, 9}},
      {{seven, sevenScores, ValueDirection::Big, std::nullopt, 1, 0.4}, {9, 1, 8, 9, 3, 2, 1}},
      // The test takes the common prefix; the quarter follows the five scores.
      {{{1, 2, 3, 4, 5}, {0.5, 0.1, 0.2, 0.3, 0.4}, ValueDirection::Small, 0.11718508719813805, 1, 0.5},
       {10, 20, 30}},
  };
  for (const Case& c : cases) {
    expectTest(numericalFeatureTest(c.expected.ranks, c.expected.scores, c.values), c.expected,
               ::testing::PrintToString(c.values));
  }
}

}  // namespace
}  // namespace vantu
