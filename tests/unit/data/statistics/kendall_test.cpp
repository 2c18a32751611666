/*
 * Checks Kendall rank correlation in its three stages: counting discordant and tied pairs, turning
 * the counts into z, and turning z into a two-sided p-value. Small tables pin values that can be
 * worked out by hand, random samples are compared with a direct quadratic count, and one sample of
 * two million items compares z with exact integer arithmetic. Counting works in place and reorders
 * its input, so the tables go through helpers that own a copy. NaN is a regular expected result
 * here, which is why the table tests compare doubles with expectSameDouble.
 */
#include "data/statistics/kendall.hpp"

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fixtures/same_double.hpp"
#include "support/big_integer.hpp"

namespace vantu {

// GoogleTest finds PrintTo through the namespace of the printed type, so the overloads stay
// directly in vantu; from the unnamed namespace below they would not be picked up.
void PrintTo(const KendallSums& s, std::ostream* out) {
  // Formatting goes through PrintToString, so this printer does not itself need a stream operator
  // for ExactCount.
  auto text = [](ExactCount count) { return ::testing::PrintToString(count); };
  *out << "{D " << text(s.discordantPairs) << ", rank " << text(s.rankTiedPairs) << "/"
       << text(s.rankTieVarianceTerm) << "/" << text(s.rankTieTripleTerm) << ", joint "
       << text(s.jointTiedPairs) << ", value " << text(s.valueTiedPairs) << "/"
       << text(s.valueTieVarianceTerm) << "/" << text(s.valueTieTripleTerm) << ", n " << text(s.pairCount)
       << "}";
}

template <typename Value>
void PrintTo(const RankPair<Value>& pair, std::ostream* out) {
  *out << "(" << pair.rank << ", " << pair.value << ")";
}

namespace {

using testing::expectSameDouble;

const double nan = std::nan("");

// Takes the vector by value because countRankPairs reorders the span it is given; the const cases
// stay intact and failure messages show the pairs in their original order.
KendallSums countedValues(std::vector<RankValuePair> pairs) {
  return countRankPairs(std::span<RankValuePair>(pairs));
}

// The by-value vector also gives the span storage to point at when a caller passes a braced list.
KendallSums countedLengths(std::vector<RankLengthPair> pairs) {
  return countRankPairs(std::span<RankLengthPair>(pairs));
}

TEST(Kendall, CountsTheRankValuePairs) {
  struct Case {
    std::vector<RankValuePair> pairs;
    // A pair is discordant when the lower rank has the larger value. In the fourth case the value
    // 0.5 at rank 5 lies below all four others, hence 4; pairs within the tied rank 2.5 add
    // nothing.
    KendallSums sums;
  };
  // A run of t ties adds t(t-1)/2 tied pairs, t(t-1)(2t+5) to the variance term and t(t-1)(t-2) to
  // the triple term: 1, 18 and 0 for t = 2; 3, 66 and 6 for t = 3; 6, 156 and 24 for t = 4. Fields
  // left out of a case are expected to be zero.
  const Case cases[] = {
      {{{1, 3}, {2, 1}, {3, 2}}, {.discordantPairs = 2, .pairCount = 3}},
      {{{1, 5}, {2, 4}, {3, 3}, {4, 2}}, {.discordantPairs = 6, .pairCount = 4}},
      {{{1.5, 2}, {1.5, 1}, {3, 1}, {4, 5}},
       {.discordantPairs = 1,
        .rankTiedPairs = 1,
        .rankTieVarianceTerm = 18,
        .valueTiedPairs = 1,
        .valueTieVarianceTerm = 18,
        .pairCount = 4}},
      {{{2.5, 1}, {2.5, 1}, {2.5, 3}, {4, 3}, {5, 0.5}},
       {.discordantPairs = 4,
        .rankTiedPairs = 3,
        .jointTiedPairs = 1,
        .rankTieVarianceTerm = 66,
        .rankTieTripleTerm = 6,
        .valueTiedPairs = 2,
        .valueTieVarianceTerm = 36,
        .pairCount = 5}},
      {{{2, 7}, {2, 7}, {2, 7}, {2, 7}},
       {.rankTiedPairs = 6,
        .jointTiedPairs = 6,
        .rankTieVarianceTerm = 156,
        .rankTieTripleTerm = 24,
        .valueTiedPairs = 6,
        .valueTieVarianceTerm = 156,
        .valueTieTripleTerm = 24,
        .pairCount = 4}},
      // 0.0 and -0.0 tie; the pair is not discordant.
      {{{1, 0.0}, {2, -0.0}}, {.valueTiedPairs = 1, .valueTieVarianceTerm = 18, .pairCount = 2}},
      // A NaN value in a slice of two is swapped and counted.
      {{{1, nan}, {2, 5}}, {.discordantPairs = 1, .pairCount = 2}},
      {{{1, 5}, {2, nan}}, {.discordantPairs = 1, .pairCount = 2}},
      // The halves share their middle element: the NaN is swapped past it and then parts
      // the two equal values.
      {{{1, 1}, {2, 1}, {3, nan}}, {.discordantPairs = 1, .pairCount = 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(countedValues(c.pairs), c.sums) << ::testing::PrintToString(c.pairs);
}

TEST(Kendall, CountingLeavesThePairsInValueOrder) {
  std::vector<RankValuePair> values = {{1, 3}, {2, 1}, {3, 2}};
  countRankPairs(std::span<RankValuePair>(values));
  EXPECT_EQ(values, (std::vector<RankValuePair>{{2, 1}, {3, 2}, {1, 3}}));

  // Equal lengths keep their rank order.
  std::vector<RankLengthPair> lengths = {{3, 2}, {1, 2}, {4, 1}};
  // Rank 4 has the shortest length and is discordant with ranks 1 and 3, hence 2. The input lists
  // rank 3 before rank 1, so the order checked next also shows that input order does not decide
  // between equal lengths.
  EXPECT_EQ(countRankPairs(std::span<RankLengthPair>(lengths)).discordantPairs, 2);
  EXPECT_EQ(lengths, (std::vector<RankLengthPair>{{4, 1}, {1, 2}, {3, 2}}));

  std::vector<RankValuePair> withNaN = {{1, 1}, {2, 1}, {3, nan}};
  countRankPairs(std::span<RankValuePair>(withNaN));
  EXPECT_EQ(withNaN[0], (RankValuePair{1, 1}));
  // Only the rank is compared: a NaN value is unequal even to itself, so comparing the whole pair
  // would fail.
  EXPECT_EQ(withNaN[1].rank, 3);
  EXPECT_EQ(withNaN[2], (RankValuePair{2, 1}));
}

TEST(Kendall, CountsDiscordantLengthPairs) {
  struct Case {
    std::vector<RankLengthPair> pairs;
    long long discordant;
  };
  // Seven strictly falling lengths make every pair discordant: 7 * 6 / 2 = 21. In the last case
  // ranks 1 and 2 have length 2 while ranks 3 and 4 have length 1, which gives 2 * 2 = 4 although
  // the items come in falling rank order.
  const Case cases[] = {
      {{{1, 1}, {2, 2}, {3, 5}}, 0},
      {{{1, 5}, {2, 3}}, 1},
      {{{1, 3}, {2, 3}}, 0},
      {{{1, 4}, {2, 4}, {3, 4}, {4, 4}}, 0},
      {{{1, 6}, {2, 5}, {3, 4}, {4, 3}, {5, 2}, {6, 1}, {7, 0}}, 21},
      {{{1, 3}, {2, 1}, {3, 2}}, 2},
      {{{2, 1}, {2, 4}, {3, 2}}, 1},  // the two items of rank 2 never count
      {{{4, 1}, {3, 1}, {2, 2}, {1, 2}}, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(countedLengths(c.pairs).discordantPairs, c.discordant) << ::testing::PrintToString(c.pairs);
  }
}

// Every pair of items compared directly, and the tie runs from the sizes of the groups.
KendallSums bruteForceSums(const std::vector<RankValuePair>& pairs) {
  KendallSums sums;
  sums.pairCount = pairs.size();
  // Each mapped count is the size t of one tie group. 0.0 and -0.0 share a key, but a NaN key
  // would break the ordering that std::map relies on, so the input must not contain one.
  std::map<double, ExactCount> ranks, values;
  std::map<std::pair<double, double>, ExactCount> joint;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    ++ranks[pairs[i].rank];
    ++values[pairs[i].value];
    ++joint[{pairs[i].rank, pairs[i].value}];
    for (std::size_t j = 0; j < pairs.size(); ++j) {
      // The loops visit each two items in both orders, but the strict rank comparison can hold in
      // only one of them, so a discordant pair counts once and a tie in rank or value counts
      // nothing.
      if (pairs[i].rank < pairs[j].rank && pairs[i].value > pairs[j].value) ++sums.discordantPairs;
    }
  }
  for (const auto& [rank, t] : ranks) {
    // A group of one item adds zero to all three sums, so untied items need no special case.
    sums.rankTiedPairs += t * (t - 1) / 2;
    sums.rankTieVarianceTerm += t * (t - 1) * (2 * t + 5);
    sums.rankTieTripleTerm += t * (t - 1) * (t - 2);
  }
  for (const auto& [value, t] : values) {
    sums.valueTiedPairs += t * (t - 1) / 2;
    sums.valueTieVarianceTerm += t * (t - 1) * (2 * t + 5);
    sums.valueTieTripleTerm += t * (t - 1) * (t - 2);
  }
  for (const auto& [pair, t] : joint) sums.jointTiedPairs += t * (t - 1) / 2;
  return sums;
}

TEST(Kendall, CountsAgreeWithComparingEveryPair) {
  // The fixed seed repeats the same samples with a given standard library, so the round number in
  // a failure message identifies the sample.
  std::mt19937_64 random(29);
  for (int round = 0; round < 300; ++round) {
    std::uniform_int_distribution<int> size(2, 80);
    // The upper bound cycles from 1 to 9, so at most ten distinct numbers are drawn and any sample
    // of more than ten items has ties in both rank and value.
    std::uniform_int_distribution<int> small(0, 1 + round % 9);
    std::vector<RankValuePair> pairs(size(random));
    for (RankValuePair& p : pairs) p = {small(random) / 2.0, static_cast<double>(small(random))};
    EXPECT_EQ(countedValues(pairs), bruteForceSums(pairs)) << round;
  }
}

TEST(Kendall, ZFromTheSums) {
  struct Case {
    KendallSums sums;
    double z;
  };
  // The score is n(n-1)/2 minus the rank and value ties, plus the joint ties, minus twice the
  // discordant pairs; z divides it by the root of the variance. For 2 discordant pairs among 4
  // items: 6 - 4 = 2, variance 4 * 3 * 13 / 18 = 8.667, z = 0.679. Two items give NaN because the
  // triple term divides zero by 9n(n-1)(n-2), which is also zero.
  const Case cases[] = {
      {{.pairCount = 2}, nan},
      {{.discordantPairs = 1, .pairCount = 2}, nan},
      {{.pairCount = 3}, 1.5666989036012806},
      {{.discordantPairs = 3, .pairCount = 3}, -1.5666989036012806},
      {{.discordantPairs = 2, .pairCount = 4}, 0.6793662204867574},
      {{.pairCount = 5}, 2.449489742783178},
      {{.rankTiedPairs = 1,
        .rankTieVarianceTerm = 18,
        .valueTiedPairs = 1,
        .valueTieVarianceTerm = 18,
        .pairCount = 4},
       1.5301841113520118},
      {{.discordantPairs = 3,
        .rankTiedPairs = 1,
        .rankTieVarianceTerm = 18,
        .valueTiedPairs = 1,
        .valueTieVarianceTerm = 18,
        .pairCount = 5},
       0.5204616807929426},
      // Three equal lengths: the variance is exactly 0.
      {{.valueTiedPairs = 3, .valueTieVarianceTerm = 66, .valueTieTripleTerm = 6, .pairCount = 3}, nan},
      // Ranks 2, 2, 2, 4 with four equal lengths: a variance of 1.1102230246251565e-16.
      {{.rankTiedPairs = 3,
        .jointTiedPairs = 3,
        .rankTieVarianceTerm = 66,
        .rankTieTripleTerm = 6,
        .valueTiedPairs = 6,
        .valueTieVarianceTerm = 156,
        .valueTieTripleTerm = 24,
        .pairCount = 4},
       0.0},
  };
  for (const Case& c : cases) expectSameDouble(kendallZ(c.sums), c.z, ::testing::PrintToString(c.sums));
}

TEST(Kendall, ValueTestOfRanksAgainstValues) {
  struct Case {
    std::vector<double> ranks, values;
    double z, p;
  };
  // With ranks 1, 2.5, 2.5, 4 the tied items also share their value: score 6 - 1 - 1 + 1 = 5,
  // variance 6.833, z = 1.913. With four equal ranks the score is 6 - 6 - 3 + 3 = 0 and rounding
  // leaves a tiny positive variance, so z is 0 and p is 1 instead of NaN.
  const Case cases[] = {
      {{1, 2, 3}, {10, 20, 30}, 1.5666989036012806, 0.11718508719813805},
      {{1, 2, 3}, {30, 20, 10}, -1.5666989036012806, 0.11718508719813805},
      {{1, 2.5, 2.5, 4}, {1, 2, 2, 3}, 1.9127301391900149, 0.05578260870684413},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {3, 1, 4, 1, 5, 9, 2, 6}, 1.3714331976235816, 0.17023995462900507},
      {{1, 2, 3, 4}, {7, 7, 7, 7}, nan, nan},
      {{1, 1, 1, 1}, {1, 1, 1, 2}, 0.0, 1.0},
      {{}, {}, nan, nan},
      {{1}, {5}, nan, nan},
      {{1, 2}, {1, 2}, nan, nan},
      {{1, 2, 3, 4, 5}, {10, 20, 30}, 1.5666989036012806, 0.11718508719813805},  // the common prefix
      {{1, 2, 3}, {10, 20, 30, 40}, 1.5666989036012806, 0.11718508719813805},
  };
  for (const Case& c : cases) {
    const std::string label = ::testing::PrintToString(c.ranks) + " / " + ::testing::PrintToString(c.values);
    const double z = kendallDirectValueStats(c.ranks, c.values);
    expectSameDouble(z, c.z, label);
    expectSameDouble(twoSidedNormalP(z), c.p, label);
  }
}

TEST(Kendall, LengthTestOfRanksAgainstLengths) {
  struct Case {
    std::vector<double> ranks;
    std::vector<std::int64_t> lengths;
    double z;
  };
  // For ranks 4, 3, 2, 1 against lengths 1, 1, 2, 2 there are 4 discordant pairs and 2 length
  // ties: score 6 - 2 - 8 = -4, variance (156 - 36) / 18 = 6.667, z = -1.549.
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, 1.5666989036012806},
      {{1, 2, 3}, {3, 2, 1}, -1.5666989036012806},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 2.449489742783178},
      {{1, 2, 3, 4}, {2, 1, 4, 3}, 0.6793662204867574},
      {{1.5, 1.5, 3, 4, 5}, {3, 7, 7, 2, 9}, 0.5204616807929426},
      {{1.5, 1.5, 3}, {4, 4, 9}, 1.414213562373095},
      {{4, 3, 2, 1}, {1, 1, 2, 2}, -1.5491933384829668},
      {{3, 1, 4, 2}, {4, 2, 3, 1}, 0.6793662204867574},  // the same items in another order
      {{1, 2, 3}, {5, 5, 5}, nan},
      {{2, 2, 2, 4}, {5, 5, 5, 5}, 0.0},
      {{}, {}, nan},
      {{1}, {3}, nan},
      {{1, 2}, {9, 3}, nan},
      {{1, 2, 3, 4, 5}, {1, 2, 3}, 1.5666989036012806},
  };
  for (const Case& c : cases) {
    expectSameDouble(kendallLengthZ(c.ranks, c.lengths), c.z,
                     ::testing::PrintToString(c.ranks) + " / " + ::testing::PrintToString(c.lengths));
  }
}

// These are the sums behind the length case with ranks 1.5, 1.5, 3, 4, 5 above: the length 2 at
// rank 4 is below three earlier lengths, so the score is 10 - 1 - 1 - 6 = 2.
TEST(Kendall, LengthSumsOfTiedRanksAndLengths) {
  EXPECT_EQ(countedLengths({{1.5, 3}, {1.5, 7}, {3, 7}, {4, 2}, {5, 9}}),
            (KendallSums{.discordantPairs = 3,
                         .rankTiedPairs = 1,
                         .rankTieVarianceTerm = 18,
                         .valueTiedPairs = 1,
                         .valueTieVarianceTerm = 18,
                         .pairCount = 5}));
}

TEST(Kendall, TwoSidedPValueAtTheEnds) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(twoSidedNormalP(0.0), 1.0);
  EXPECT_EQ(twoSidedNormalP(-0.0), 1.0);
  EXPECT_EQ(twoSidedNormalP(infinity), 0.0);
  EXPECT_EQ(twoSidedNormalP(-infinity), 0.0);
  EXPECT_EQ(twoSidedNormalP(40.0), 0.0);  // erfc underflows
  EXPECT_TRUE(std::isnan(twoSidedNormalP(nan)));
}

// The sums of the runs of t ties, as exact integers.
mpz_class tiedPairs(const mpz_class& t) { return t * (t - 1) / 2; }
mpz_class varianceTerm(const mpz_class& t) { return t * (t - 1) * (2 * t + 5); }
mpz_class tripleTerm(const mpz_class& t) { return t * (t - 1) * (t - 2); }

// Two million items with long tie runs, shuffled: four runs of equal ranks, and one run
// of 1,700,004 equal values before 300,000 distinct ones. The products n(n-1)(2n+5) and
// 9n(n-1)(n-2) and the variance term of the long value run no longer fit in 64 bits, and
// the tie terms weigh in the variance. z must be the one computed with exact integers,
// each rounded once to the nearest double.
TEST(Kendall, LargeSamplesUseExactProducts) {
  const long n = 2'000'004, rankRun = n / 4, valueRun = 1'700'004;
  std::vector<long> positions(n);
  for (long i = 0; i < n; ++i) positions[i] = i;
  // An item's rank and value both come from its position, so shuffling changes the order of the
  // items but none of the expected sums.
  std::shuffle(positions.begin(), positions.end(), std::mt19937_64(30));
  std::vector<double> ranks(n), values(n);
  for (long i = 0; i < n; ++i) {
    const long position = positions[i];
    // Integer division finds the start of the run, and (rankRun + 1) / 2.0 = 250,001 adds the
    // average place within it: the runs get ranks 250,001, 750,002 and so on.
    ranks[i] = static_cast<double>(position / rankRun * rankRun) + (rankRun + 1) / 2.0;
    // Positions up to 1,700,003 give 0, the next one gives 1 and the last gives 300,000.
    values[i] = static_cast<double>(std::max(0L, position - valueRun + 1));
  }

  // Ranks and values both grow with the position: no discordant pair. The value run
  // covers three rank runs and 200,001 items of the fourth.
  const mpz_class count = n;
  const mpz_class rankTies = 4 * tiedPairs(rankRun), valueTies = tiedPairs(valueRun);
  const mpz_class jointTies = 3 * tiedPairs(rankRun) + tiedPairs(valueRun - 3 * rankRun);
  // Pairs tied in both rank and value were subtracted twice, so they are added back once.
  const mpz_class score = count * (count - 1) / 2 - rankTies - valueTies + jointTies;
  const mpz_class untiedVariance =
      count * (count - 1) * (2 * count + 5) - 4 * varianceTerm(rankRun) - varianceTerm(valueRun);
  const mpz_class tripleDivisor = 9 * count * (count - 1) * (count - 2);
  // With smaller sizes these products would fit in 64 bits again and the test would no longer
  // exercise wide arithmetic.
  ASSERT_GT(varianceTerm(valueRun), mpz_class(INT64_MAX));
  ASSERT_GT(tripleDivisor, mpz_class(INT64_MAX));
  using support::nearestDouble;
  // The final check is for equality, so the order of operations here matters: regrouping the
  // product and the division could change the last bit of the expected z.
  const double pairTerm = ((nearestDouble(rankTies) + nearestDouble(rankTies)) * nearestDouble(valueTies)) /
                          nearestDouble(mpz_class(count * (count - 1)));
  const double tripleTieTerm =
      (nearestDouble(mpz_class(4 * tripleTerm(rankRun))) * nearestDouble(tripleTerm(valueRun))) /
      nearestDouble(tripleDivisor);
  const double variance = ((nearestDouble(untiedVariance) / 18.0) + pairTerm) + tripleTieTerm;
  const double expected = nearestDouble(score) / std::sqrt(variance);

  EXPECT_EQ(kendallDirectValueStats(ranks, values), expected);
}

}  // namespace
}  // namespace vantu
