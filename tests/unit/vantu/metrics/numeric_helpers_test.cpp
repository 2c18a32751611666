/*
 * Pins down the small arithmetic functions under the metrics: errors and log loss of a pair,
 * ratios, conversion of integers to doubles, and entropy. The tests dwell on inputs where floating
 * point needs a rule, such as infinities, NaN, zero denominators, negative zero and ties in
 * rounding. Most comparisons are exact; a tolerance appears only where the expected number is an
 * approximation or is reached by another route.
 */
#include "vantu/metrics/numeric_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantu {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(ErrorsOfPairs, SquaredAndAbsolute) {
  struct Case {
    double a, b, squared, absolute;
  };
  const Case cases[] = {
      {3, 5, 4.0, 2.0},
      {5, 3, 4.0, 2.0},
      {kInfinity, 1, kInfinity, kInfinity},
      {-2.5, 0.5, 9.0, 3.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(squaredErrorOfPair({c.a, c.b}), c.squared) << c.a << " " << c.b;
    EXPECT_EQ(absoluteErrorOfPair({c.a, c.b}), c.absolute) << c.a << " " << c.b;
  }
  // Infinity minus infinity is NaN, and neither squaring nor taking the absolute value removes it.
  EXPECT_TRUE(std::isnan(squaredErrorOfPair({kInfinity, kInfinity})));
  EXPECT_TRUE(std::isnan(absoluteErrorOfPair({kInfinity, kInfinity})));
}

TEST(LogLossOfPair, ChoosesTheClassAndClampsTheEnds) {
  struct Case {
    double expected, probability, loss;
  };
  // An expected value of 0.5 still falls in class 0, while 0.7 and 3 fall in class 1. The
  // probability is limited to the range 0 to 1 before the logarithm: 1.5 counts as 1 and costs
  // class 1 nothing, and -0.2 counts as 0 and costs it infinity.
  const Case cases[] = {
      {1, 0.8, -std::log(0.8)}, {0, 0.8, -std::log(1.0 - 0.8)}, {0.5, 0.8, -std::log(1.0 - 0.8)},
      {0.7, 0.8, -std::log(0.8)}, {3, 0.8, -std::log(0.8)},     {1, 1, 0.0},
      {0, 0, 0.0},              {1, 0, kInfinity},               {0, 1, kInfinity},
      {1, 1.5, 0.0},            {1, -0.2, kInfinity},            {0, -0.2, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logLossOfPair({c.expected, c.probability}), c.loss) << c.expected << " " << c.probability;
  }
  EXPECT_NEAR(logLossOfPair({1, 0.8}), 0.2231, 1e-4);
  EXPECT_NEAR(logLossOfPair({0, 0.8}), 1.6094, 1e-4);
  // Limiting the range must not turn a NaN probability into a bound, or a broken output would get
  // an ordinary loss.
  EXPECT_TRUE(std::isnan(logLossOfPair({1, std::nan("")})));
  EXPECT_EQ(logLossOfPair({std::nan(""), 0.8}), -std::log(1.0 - 0.8));  // NaN counts as class 0
}

TEST(RatioOrOne, OneForAZeroDenominator) {
  EXPECT_EQ(ratioOrOne(5, 0), 1.0);
  EXPECT_EQ(ratioOrOne(0, 0), 1.0);
  EXPECT_EQ(ratioOrOne(3, 4), 0.75);
  EXPECT_EQ(ratioOrOne(2.5, 2), 1.25);
  EXPECT_EQ(ratioOrOne(mpz_class(3), mpz_class(4)), 0.75);
  // The zero test must also work when numerator and denominator have different types.
  EXPECT_EQ(ratioOrOne(0.0, mpz_class(0)), 1.0);
}

TEST(IntegerToDouble, RoundsToNearest) {
  // 2^53 + 1 lies halfway between two doubles and rounds to the even one; 2^53 + 3
  // rounds up (truncation would give 2^53 + 2).
  const mpz_class twoTo53 = mpz_class(1) << 53;
  EXPECT_EQ(integerToDouble(twoTo53 + 1), 9007199254740992.0);
  EXPECT_EQ(integerToDouble(twoTo53 + 3), 9007199254740996.0);
  EXPECT_EQ(integerToDouble(mpz_class(-7)), -7.0);
  // Beyond 64 bits too.
  const mpz_class huge = (mpz_class(1) << 80) + (mpz_class(1) << 27) + 1;
  EXPECT_EQ(integerToDouble(huge), std::ldexp(1.0, 80) + std::ldexp(1.0, 28));
  EXPECT_EQ(integerToDouble(std::int64_t{42}), 42.0);
}

TEST(EntropyOfCounts, InBits) {
  EXPECT_EQ(entropyOfCounts(4, {2, 2}), 1.0);
  EXPECT_NEAR(entropyOfCounts(3, {1, 1, 1}), std::log(3.0) / std::log(2.0), 1e-15);
  // A zero entropy is a negative zero, which EXPECT_EQ accepts as 0.0, hence the separate sign
  // check. A total of 0 gives this result whatever the counts are, as {5, 7} shows, so nothing is
  // divided by the total.
  for (const auto& [total, counts] : std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>{
           {4, {4}}, {0, {5, 7}}, {0, {}}, {9, {}}}) {
    const double entropy = entropyOfCounts(total, counts);
    EXPECT_EQ(entropy, 0.0) << total;
    EXPECT_TRUE(std::signbit(entropy)) << total;
  }
  EXPECT_EQ(lnTwo, std::log(2.0));
}

}  // namespace
}  // namespace vantu
