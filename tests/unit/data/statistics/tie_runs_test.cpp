/*
 * Checks the counts taken from runs of equal neighbours: tied pairs alone, and the sums that go
 * into a variance. Small sequences have results that can be worked out by hand, and a sequence
 * that computes its elements stands in for a run too long to store.
 */
#include "data/statistics/tie_runs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace vantu {
namespace {

bool equal(double a, double b) { return a == b; }

TEST(TieRuns, PairCountAddsTheRunsOfNeighbours) {
  const double nan = std::nan("");
  struct Case {
    std::vector<double> sequence;
    long long pairs;
  };
  // A run of t gives t(t-1)/2 pairs: 5 tied elements give 10, and runs of 3, 1 and 2 give 3 + 0 +
  // 1 = 4.
  const Case cases[] = {
      {{}, 0},
      {{7}, 0},
      {{1, 1, 1, 1, 1}, 10},
      {{1, 2, 3}, 0},
      {{1, 1, 1, 2, 3, 3}, 4},  // runs of 3, 1 and 2
      {{1, 2, 1}, 0},           // tied elements apart are separate runs
      {{nan, nan, 2, 2}, 1},    // NaN ties with nothing, not even NaN
      {{0.0, -0.0}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tieRunPairCount(equal, c.sequence), c.pairs) << ::testing::PrintToString(c.sequence);
  }
}

TEST(TieRuns, SumsOfTheVarianceAskTheTestOncePerNeighbour) {
  const std::vector<double> sequence = {1, 1, 1, 2, 3, 3};
  int asked = 0;
  const TieRunSums sums = tieRunSums(
      [&](double a, double b) {
        ++asked;
        return a == b;
      },
      sequence);
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(sums.pairs, 4);
  // 3 * 2 * 11 = 66 and 2 * 1 * 9 = 18; the single 2 adds nothing.
  EXPECT_EQ(sums.varianceTerm, 66 + 18);  // t(t-1)(2t+5) for t = 3 and t = 2
  EXPECT_EQ(sums.tripleTerm, 6);          // t(t-1)(t-2)
}

// Two million tied elements, without storing them.
struct ConstantSequence {
  std::size_t size() const { return 2'000'000; }
  int operator[](std::size_t) const { return 0; }
};

TEST(TieRuns, LongRunsAreCountedExactlyBeyondSixtyFourBits) {
  const TieRunSums sums = tieRunSums([](int a, int b) { return a == b; }, ConstantSequence{});
  EXPECT_EQ(sums.pairs, ExactCount{1'999'999'000'000});
  // 2,000,000 * 1,999,999 * 4,000,005, too large for a signed 64-bit integer.
  EXPECT_EQ(sums.varianceTerm, ExactCount{16'000'011'999'990'000'000ULL});  // above 2^63
  EXPECT_EQ(sums.tripleTerm, ExactCount{7'999'988'000'004'000'000});
}

}  // namespace
}  // namespace vantu
