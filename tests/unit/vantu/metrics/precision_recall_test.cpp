/*
 * Tests the matching and scoring algorithms that turn two lists into counts, and counts into
 * scores. The first half covers ways to pair expected with obtained items: a single forward pass,
 * a largest yes-or-no matching, and an assignment of greatest total weight, on which the
 * probabilistic counts are checked too. The second half covers the scores: F-beta, average
 * precision and normalized mutual information. Callbacks that record their calls check the cost as
 * well as the result, and cases with repeated items or empty lists fix the rules for ties and for
 * 0/0.
 */
#include "vantu/metrics/precision_recall.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <gmpxx.h>

namespace vantu {
namespace {

using Words = std::vector<std::string>;

// A labelled element at a position, as the BIO entities are.
struct Placed {
  char label;
  int position;
  friend bool operator==(const Placed&, const Placed&) = default;
};

TEST(OrderedMatchCount, MatchesInOneForwardPass) {
  struct Case {
    const char* name;
    std::vector<Placed> expected;
    std::vector<Placed> obtained;
    std::size_t count;
  };
  // In each step the first remaining expected element meets the current obtained one. If they are
  // equal, both are used up; if the expected one lies later, the obtained one is passed over;
  // otherwise the expected one is dropped. With a at 5 against b at 1, b is passed over and a
  // stays to match next. With a at 1 against c at 2, a is dropped, and b at 3 is kept for the
  // obtained b.
  const Case cases[] = {
      {"no expected", {}, {{'a', 1}}, 0},
      {"no obtained", {{'a', 1}}, {}, 0},
      {"one expected consumed once", {{'e', 1}}, {{'e', 1}, {'e', 1}}, 1},
      {"a later expected stops the search", {{'a', 5}}, {{'b', 1}, {'a', 5}}, 1},
      {"an earlier unequal expected is dropped", {{'a', 1}, {'b', 3}}, {{'c', 2}, {'b', 3}}, 1},
      // p is dropped while q is searched for, and is then gone for good.
      {"same start, other order", {{'p', 1}, {'q', 1}}, {{'q', 1}, {'p', 1}}, 1},
      {"all match", {{'a', 1}, {'b', 2}, {'c', 3}}, {{'a', 1}, {'b', 2}, {'c', 3}}, 3},
  };
  for (const Case& c : cases) {
    int calls = 0;
    // The comma operator counts the call and then yields the comparison as the result.
    const auto equal = [&](const Placed& y, const Placed& x) { return ++calls, y == x; };
    const auto stop = [&](const Placed& y, const Placed& x) { return ++calls, y.position > x.position; };
    EXPECT_EQ(orderedMatchCount(equal, stop, c.expected, c.obtained), c.count) << c.name;
    // Each step asks at most two questions and uses up at least one element, so the calls are
    // bounded by twice the combined length. A search that started over for each element could
    // exceed this.
    EXPECT_LE(calls, 2 * static_cast<int>(c.expected.size() + c.obtained.size())) << c.name;
    if (c.expected.empty() || c.obtained.empty()) {
      EXPECT_EQ(calls, 0) << c.name;
    }
  }
}

TEST(MaxMatchingSize, CallsTheTestOncePerPairFirstListFirst) {
  const Words first = {"a1", "a2"};
  const Words second = {"b1", "b2"};
  std::vector<std::string> calls;
  const auto compatible = [&](const std::string& a, const std::string& b) {
    calls.push_back(a + "-" + b);
    return a == "a1" || b == "b1";  // a1 with both, a2 with b1 only
  };
  // Giving a1 its first choice b1 would leave a2 with nothing. Reaching 2 requires moving a1 to b2
  // so that a2 can have b1.
  EXPECT_EQ(maxMatchingSize(compatible, first, second), 2u);
  // The order and the single call per pair are part of the contract, so the answers have to be
  // kept for use when pairs are revised.
  EXPECT_EQ(calls, (std::vector<std::string>{"a1-b1", "a1-b2", "a2-b1", "a2-b2"}));

  const auto equal = [](const std::string& a, const std::string& b) { return a == b; };
  EXPECT_EQ(maxMatchingSize(equal, Words{"x", "x"}, Words{"x"}), 1u);
  EXPECT_EQ(maxMatchingSize(equal, Words{"x", "x"}, Words{"x", "x"}), 2u);
  EXPECT_EQ(maxMatchingSize(equal, Words{}, Words{"x"}), 0u);
}

TEST(OptimalAssignment, MaximisesTheTotalWeight) {
  using Weights = std::vector<std::vector<double>>;
  struct Case {
    const char* name;
    Weights weights;  // weights[i][j] of first i with second j
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    double best;
  };
  // Pairs are numbered from 1, unlike the indices passed to the weight. In "not greedy", taking
  // 0.9 first leaves 0.1 for a total of 1.0, while 0.8 + 0.7 gives 1.5. When the sides differ in
  // length, the surplus rows or columns appear in no pair.
  const Case cases[] = {
      {"one by one", {{0.3}}, {{1, 1}}, 0.3},
      {"not greedy", {{0.9, 0.8}, {0.7, 0.1}}, {{1, 2}, {2, 1}}, 1.5},
      {"three rows, one column", {{0.2}, {0.7}, {0.4}}, {{2, 1}}, 0.7},
      {"one row, three columns", {{0.2, 0.7, 0.4}}, {{1, 2}}, 0.7},
  };
  for (const Case& c : cases) {
    // The items are just their own indices, so the weight function can look them up in the table.
    // A case needs at least one row, since the width is taken from weights[0].
    std::vector<std::size_t> rows(c.weights.size());
    std::vector<std::size_t> columns(c.weights[0].size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    for (std::size_t j = 0; j < columns.size(); ++j) columns[j] = j;
    const auto weight = [&](std::size_t i, std::size_t j) { return c.weights[i][j]; };
    const support::Assignment assignment = optimalAssignment(weight, rows, columns);
    EXPECT_EQ(assignment.pairs, c.pairs) << c.name;
    EXPECT_NEAR(bestMatchingWeight(weight, rows, columns), c.best, 1e-15) << c.name;
  }
}

TEST(OptimalAssignment, EmptyListsNeverCallTheWeight) {
  int calls = 0;
  const auto weight = [&](const std::string&, const std::string&) { return ++calls, 1.0; };
  const support::Assignment assignment = optimalAssignment(weight, Words{}, Words{"a", "b"});
  EXPECT_TRUE(assignment.pairs.empty());
  EXPECT_EQ(assignment.totalCost, 0.0);
  EXPECT_EQ(bestMatchingWeight(weight, Words{"a"}, Words{}), 0.0);
  EXPECT_EQ(calls, 0);
  // Equal values are distinct rows and columns.
  const auto same = [](const std::string& a, const std::string& b) { return a == b ? 1.0 : 0.0; };
  EXPECT_EQ(bestMatchingWeight(same, Words{"a", "a"}, Words{"a", "a"}), 2.0);
}

struct WordWithProbability {
  std::string word;
  double probability;
};

// The operations that probabilisticMatchCounts needs for its entities. Expected items are bare
// words and obtained ones carry a probability, so matchScore takes one of each and compares only
// the words.
struct WordOps {
  using Entity = WordWithProbability;
  using BareEntity = std::string;
  Probability getProbability(const Entity& e) const { return mkProbability(e.probability); }
  double getProbabilityValue(const Entity& e) const { return e.probability; }
  BareEntity getBareEntity(const Entity& e) const { return e.word; }
  double matchScore(const BareEntity& b, const Entity& e) const { return b == e.word ? 1.0 : 0.0; }
};
// If WordOps no longer satisfies the concept, compilation stops here with a clear cause rather
// than inside the templates that use it.
static_assert(EntityWithProbability<WordOps>);

TEST(ProbabilisticMatchCounts, PairsExpectedWithObtainedEntities) {
  struct Case {
    const char* name;
    Words expected;
    std::vector<WordWithProbability> obtained;
    ProbabilisticMatchCounts counts;
  };
  // Scores and probabilities are listed per obtained entity, followed by the sum of score times
  // probability and the number of expected entities. In "words", that sum is 1.0 * 0.9 + 0.0 * 0.4
  // + 1.0 * 0.2. Equal expected words can each take a partner, so two cats match both obtained
  // ones: 0.5 + 0.25 = 0.75.
  const Case cases[] = {
      {"words", {"cat", "dog"}, {{"cat", 0.9}, {"fish", 0.4}, {"dog", 0.2}},
       {{1.0, 0.0, 1.0}, {0.9, 0.4, 0.2}, 0.9 + 0.2, 2}},
      {"no expected", {}, {{"cat", 0.9}, {"dog", 0.3}}, {{0.0, 0.0}, {0.9, 0.3}, 0.0, 0}},
      {"no obtained", {"cat", "cat"}, {}, {{}, {}, 0.0, 2}},
      // Probabilities are passed on unvalidated.
      {"out of range", {"cat"}, {{"cat", 1.2}}, {{1.0}, {1.2}, 1.2, 1}},
      {"duplicate expected", {"cat", "cat"}, {{"cat", 0.5}, {"cat", 0.25}},
       {{1.0, 1.0}, {0.5, 0.25}, 0.75, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(probabilisticMatchCounts(WordOps{}, c.expected, c.obtained), c.counts) << c.name;
  }
}

TEST(ProbabilisticMatchCounts, PairsOnlyOneOfTwoEqualObtainedWords) {
  const ProbabilisticMatchCounts counts =
      probabilisticMatchCounts(WordOps{}, Words{"cat"}, {{"cat", 0.9}, {"cat", 0.3}});
  // Both pairings have the same total weight, so either is a correct optimum. The test accepts
  // both, but the weighted score has to belong to the pairing that was chosen.
  const bool firstPaired = counts.matchScores == std::vector<double>{1.0, 0.0};
  const bool secondPaired = counts.matchScores == std::vector<double>{0.0, 1.0};
  EXPECT_TRUE(firstPaired || secondPaired);
  EXPECT_EQ(counts.weightedMatchScore, firstPaired ? 0.9 : 0.3);
  EXPECT_EQ(counts.probabilities, (std::vector<double>{0.9, 0.3}));
}

TEST(FBetaFromCounts, FormsTheScoreFromPrecisionAndRecall) {
  struct Case {
    double beta;
    std::int64_t matched;
    std::int64_t expected;
    std::int64_t obtained;
    double score;
  };
  // For 2 matched, 4 expected and 3 obtained, recall is 1/2 and precision 2/3, so the score is
  // 4/7. A ratio with a zero denominator counts as 1, so three zeros score 1.0. When precision and
  // recall are both 0, the score is 0.0 and not NaN. Beta 0 leaves precision alone, 1/2 in that
  // case. The last row spells out the order of operations, as the comparison is exact.
  const Case cases[] = {
      {1.0, 2, 4, 3, 0.5714285714285714},
      {1.0, 0, 0, 0, 1.0},
      {2.0, 0, 0, 0, 1.0},
      {1.0, 0, 3, 0, 0.0},
      {1.0, 0, 0, 3, 0.0},
      {1.0, 0, 2, 5, 0.0},
      {0.0, 1, 3, 2, 0.5},
      {0.0, 0, 3, 2, 0.0},
      {2.0, 1, 2, 4, (5.0 * 0.25) * (0.5 / (4.0 * 0.25 + 0.5))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fBetaFromCounts(c.beta, c.matched, c.expected, c.obtained), c.score)
        << c.beta << " " << c.matched << "/" << c.expected << "/" << c.obtained;
  }
  // Unbounded counts and real-valued numerators.
  EXPECT_EQ(fBetaFromCounts(1.0, mpz_class(2), mpz_class(4), mpz_class(3)), 0.5714285714285714);
  // This form takes a separate numerator for each ratio: 1.5 / 3 and 2.0 / 4 are both 0.5.
  EXPECT_EQ(fBetaFromCountsGeneric(1.0, 1.5, 2.0, 3, 4), 0.5);
  EXPECT_TRUE(std::isnan(fBetaFromCounts(1.0, std::nan(""), 3, 4)));
}

TEST(AveragePrecision, RanksDistinctObtainedItems) {
  struct Case {
    Words expected;
    Words ranked;
    double precision;
  };
  // Repeats in the ranking are removed before ranks are given: x, a, a, b becomes x, a, b, so a
  // scores 1/2, b scores 2/3, and the mean over 2 expected items is 0.5833. Expected items keep
  // their repeats: with a listed twice and found once, the result is 1/2.
  const Case cases[] = {
      {{"a", "b"}, {"a", "x", "b"}, 0.8333333333333333},
      {{"a", "b"}, {"x", "a", "a", "b"}, 0.5833333333333333},
      {{"a", "a"}, {"a"}, 0.5},
      {{"a", "b", "c"}, {"c", "b"}, (1.0 / 1.0 + 2.0 / 2.0) / 3.0},
      {{"a"}, {}, 0.0},
      {{"a"}, {"x", "y"}, 0.0},
  };
  const auto equal = [](const std::string& a, const std::string& b) { return a == b; };
  for (const Case& c : cases) {
    EXPECT_EQ(averagePrecision(equal, c.expected, c.ranked), c.precision)
        << ::testing::PrintToString(c.ranked);
  }
  // With nothing expected, the sum is divided by zero items, so the result is NaN whether or not
  // anything was ranked.
  EXPECT_TRUE(std::isnan(averagePrecision(equal, Words{}, Words{"a"})));
  EXPECT_TRUE(std::isnan(averagePrecision(equal, Words{}, Words{})));
}

// Counts how often each pair of labels occurs at the same position. The loop follows the expected
// list, so the obtained list must be at least as long.
JointLabelCounts jointOf(const Words& expected, const Words& obtained) {
  JointLabelCounts joint;
  for (std::size_t i = 0; i < expected.size(); ++i) ++joint[{expected[i], obtained[i]}];
  return joint;
}

TEST(NormalizedMutualInformation, NormalisesByTheMeanEntropy) {
  struct Case {
    Words expected;
    Words obtained;
    double nmi;
    double tolerance;
  };
  // A tolerance of 0.0 makes EXPECT_NEAR demand equality. Only the grouping counts, not the label
  // names, so x x y y against p p q q gives 1. In the fourth case each labeling has entropy 0.9183
  // and the three distinct pairs have log2(3) = 1.5850, so the shared information is 2 * 0.9183 -
  // 1.5850 = 0.2516, and dividing by the mean entropy 0.9183 gives 0.2740.
  const Case cases[] = {
      {{"x", "x", "y", "y"}, {"p", "p", "q", "q"}, 1.0, 0.0},
      {{"x", "x", "y", "y"}, {"p", "q", "p", "q"}, 0.0, 0.0},
      {{"x", "y", "z"}, {"p", "q", "r"}, 1.0, 1e-15},
      {{"x", "x", "y"}, {"p", "q", "q"}, 0.27402, 1e-5},
      {{"x", "y"}, {"p", "p"}, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(normalizedMutualInformation(jointOf(c.expected, c.obtained)), c.nmi, c.tolerance)
        << ::testing::PrintToString(c.expected) << " " << ::testing::PrintToString(c.obtained);
  }
  // Two constant labelings: 0.0 / -0.0.
  EXPECT_TRUE(std::isnan(normalizedMutualInformation(jointOf({"x", "x"}, {"p", "p"}))));
  EXPECT_TRUE(std::isnan(normalizedMutualInformation(jointOf({"x"}, {"p"}))));
  // An empty table has no entropy on either side, so it ends in 0/0 as well.
  EXPECT_TRUE(std::isnan(normalizedMutualInformation({})));
}

}  // namespace
}  // namespace vantu
