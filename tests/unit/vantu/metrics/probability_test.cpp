/*
 * Tests the gate that admits a double as a probability, then two functions that go over pairs of
 * items through a supplied operations object. SpanOps serves as that object, with integer spans as
 * items; it also logs the disjointness questions it gets, so the tests can check the order of the
 * calls and where they stop.
 */
#include "vantu/metrics/probability.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vantu {
namespace {

TEST(MkProbability, KeepsValuesInTheClosedUnitInterval) {
  for (const double value : {0.0, -0.0, 0.5, 1.0, std::numeric_limits<double>::denorm_min()}) {
    const Probability probability = mkProbability(value);
    EXPECT_EQ(probability.value(), value);
    // The equality above cannot tell -0.0 from 0.0.
    EXPECT_EQ(std::signbit(probability.value()), std::signbit(value));
  }
}

TEST(MkProbability, RefusesOtherValuesWithTheirShortestText) {
  struct Case {
    double value;
    const char* message;
  };
  // The number in the message must be short yet exact: the double just above 1.0 may not shrink to
  // "1.0". Small magnitudes take exponent form, as -0.001 does.
  const Case cases[] = {
      {1.5, "1.5 is not in [0, 1]"},
      {-0.25, "-0.25 is not in [0, 1]"},
      {-0.001, "-1.0e-3 is not in [0, 1]"},
      {2.0, "2.0 is not in [0, 1]"},
      {std::nextafter(1.0, 2.0), "1.0000000000000002 is not in [0, 1]"},
      {-std::numeric_limits<double>::denorm_min(), "-5.0e-324 is not in [0, 1]"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN is not in [0, 1]"},
      {std::numeric_limits<double>::infinity(), "Infinity is not in [0, 1]"},
      {-std::numeric_limits<double>::infinity(), "-Infinity is not in [0, 1]"},
  };
  for (const Case& c : cases) {
    try {
      mkProbability(c.value);
      ADD_FAILURE() << c.message << ": no error";
    } catch (const ProbabilityRangeError& error) {
      EXPECT_EQ(error.message(), c.message);
      const std::string what = error.what();
      // rfind from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(what.rfind(c.message, 0), 0u) << what;
      EXPECT_NE(what.find("src/Vantu/Probability"), std::string::npos) << what;
    }
  }
}

// Spans [first, last] on one line; two spans overlap when they share a position.
struct Span {
  int first;
  int last;
};

struct SpanOps {
  using Item = Span;
  // A pointer, so the const methods can still append; the vector belongs to the test and must
  // outlive this object.
  std::vector<std::pair<int, int>>* asked;
  // The share of a that b covers, so the order of the arguments matters: {1, 4} against {3, 5}
  // shares 3..4, which is 2 of 4 positions, or 0.5.
  double coveredScore(const Span& a, const Span& b) const {
    const int shared = std::min(a.last, b.last) - std::max(a.first, b.first) + 1;
    return shared <= 0 ? 0.0 : static_cast<double>(shared) / (a.last - a.first + 1);
  }
  bool notOverlapping(const Span& a, const Span& b) const {
    // Logged before the answer, so the overlapping pair that ends the search is in the list too.
    asked->emplace_back(a.first, b.first);
    return a.last < b.first || b.last < a.first;
  }
};
static_assert(Coverable<SpanOps>);

TEST(AllPairsDisjoint, AsksPairsInOrderUntilTheFirstOverlap) {
  struct Case {
    const char* name;
    std::vector<Span> items;
    bool disjoint;
    std::vector<std::pair<int, int>> asked;  // by the first positions of the two spans
  };
  const Case cases[] = {
      {"empty", {}, true, {}},
      {"one", {{1, 5}}, true, {}},
      {"only the last two overlap", {{1, 1}, {3, 5}, {5, 6}}, false, {{1, 3}, {1, 5}, {3, 5}}},
      {"the first two overlap", {{1, 3}, {3, 5}, {9, 9}}, false, {{1, 3}}},
      {"disjoint", {{1, 1}, {2, 2}, {3, 3}}, true, {{1, 2}, {1, 3}, {2, 3}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> asked;
    EXPECT_EQ(allPairsDisjoint(SpanOps{&asked}, c.items), c.disjoint) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

TEST(AllPairsCoveredScore, SumsEveryPair) {
  std::vector<std::pair<int, int>> asked;
  const SpanOps ops{&asked};
  // Against {3, 5}, {1, 4} gives 2/4 and {5, 6} gives 1/2; {9, 9} adds nothing to either.
  EXPECT_EQ(allPairsCoveredScore(ops, {{1, 4}, {5, 6}}, {{3, 5}, {9, 9}}), 0.5 + 0.0 + 0.5 + 0.0);
  EXPECT_EQ(allPairsCoveredScore(ops, {}, {{3, 5}}), 0.0);
}

}  // namespace
}  // namespace vantu
