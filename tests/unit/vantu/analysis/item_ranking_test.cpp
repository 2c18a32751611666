/*
 * Checks how items sorted by score get their ranks, where tied items share the mean of their
 * positions. The rank stage is tested first on its own, with streams already in order and streams
 * against it. It then serves, behind the sorting stage, as the reference for rankItemsByScore,
 * which must give the same items and ranks straight from a list of scores. Both ways need a metric
 * only once two items have to be compared.
 */
#include "vantu/analysis/item_ranking.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/record_streams.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/scoring/orderings.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Feeds the scores to the rank stage unsorted, so a test controls the exact order of arrival.
std::vector<double> ranksOf(const std::vector<double>& scores, bool reversed, const std::string& metric) {
  const VantuSpecification specification = specificationWithMetric(metric);
  const auto ranked = rankStage(reversed, specification, recordStream(recordsScored(scores)));
  std::vector<double> ranks;
  std::size_t line = 0;
  while (auto item = ranked->next()) {
    // Records are numbered from 1 in the order of the scores; a stage that reordered a run of ties
    // would fail here even when the ranks agree.
    EXPECT_EQ(item->element.lineNumber, ++line);  // arrival order kept within runs
    ranks.push_back(item->rank);
  }
  return ranks;
}

TEST(ItemRanking, TiedScoresShareTheirMeanPosition) {
  struct Case {
    std::vector<double> scores;
    bool reversed;
    std::string metric;
    std::vector<double> ranks;
  };
  // A run ends only when the next score moves on in the expected direction. In {5, 3, 3, 3} the
  // threes hold positions 2, 3 and 4, so each gets (2 + 3 + 4) / 3 = 3. In {5, nan, 3, 2} the
  // first three form one run with mean 2, and the last item stands alone at position 4. The
  // expected direction flips with `reversed` and again between MAE and Accuracy.
  const Case cases[] = {
      {{}, false, "MAE", {}},
      {{0.5}, false, "MAE", {1.0}},
      {{5, 4, 3}, false, "MAE", {1.0, 2.0, 3.0}},
      {{5, 5, 3}, false, "MAE", {1.5, 1.5, 3.0}},
      {{5, 3, 3, 3}, false, "MAE", {1.0, 3.0, 3.0, 3.0}},
      {{2, 2, 2, 2, 2}, false, "MAE", {3.0, 3.0, 3.0, 3.0, 3.0}},
      // the other direction of the table: a descending stream is one run
      {{5, 4, 3}, true, "MAE", {2.0, 2.0, 2.0}},
      {{5, 4, 3}, false, "Accuracy", {2.0, 2.0, 2.0}},
      {{3, 4, 4, 5}, false, "Accuracy", {1.0, 2.5, 2.5, 4.0}},
      {{5, 4, 4}, true, "Accuracy", {1.0, 2.5, 2.5}},
      // NaN joins the run before it, and the next item joins that run
      {{5, nan, 3, 2}, false, "MAE", {2.0, 2.0, 2.0, 4.0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ranksOf(c.scores, c.reversed, c.metric), c.ranks) << c.metric << " reversed " << c.reversed;
  }
}

TEST(ItemRanking, NoMetricFailsWhenTwoRecordsAreCompared) {
  const VantuSpecification noMetric;
  const auto single = rankStage(false, noMetric, recordStream(recordsScored({1.0})));
  // A lone record is never compared, so it gets rank 1 even without a metric.
  EXPECT_EQ(single->next()->rank, 1.0);
  EXPECT_FALSE(single->next());

  const auto two = rankStage(false, noMetric, recordStream(recordsScored({1.0, 2.0})));
  try {
    // Building the stage succeeds; the failure comes on the first pull, since the stage must look
    // at the second record to know whether the first run has ended.
    two->next();
    FAIL() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "no metric given");
  }
}

// The items and ranks of records of these scores (numbered by place) sorted by the
// sorting stage and ranked by the rank stage.
std::vector<std::pair<std::uint32_t, double>> stagedRanks(const std::vector<double>& scores, bool reversed,
                                                          const VantuSpecification& specification) {
  // The sorting direction and the flag given to the rank stage must agree, or the sorted stream
  // would collapse into a single run.
  const ResultOrdering ordering = reversed ? ResultOrdering::FirstTheBest : ResultOrdering::FirstTheWorst;
  const auto ranked = rankStage(
      reversed, specification,
      orderLineRecords(ordering, getMetricOrdering(mainMetric(specification)), recordStream(recordsScored(scores))));
  std::vector<std::pair<std::uint32_t, double>> items;
  while (auto item = ranked->next()) items.emplace_back(item->element.lineNumber - 1, item->rank);
  // Line numbers start at 1 and items at 0, so the pairs hold line number minus one, comparable
  // with those of rankedByScore.
  return items;
}

std::vector<std::pair<std::uint32_t, double>> rankedByScore(const std::vector<double>& scores, bool reversed,
                                                            const VantuSpecification& specification,
                                                            unsigned threads) {
  support::OrderedTasks tasks(threads);
  std::vector<std::pair<std::uint32_t, double>> items;
  // The pairs are kept in ranked order, so comparing them also checks the order of items within a
  // tie.
  for (const RankedItem& item : rankItemsByScore(scores, reversed, specification, tasks)) {
    items.emplace_back(item.item, item.rank);
  }
  return items;
}

// Lists long enough to be sorted on the threads, of few distinct scores (0.0 and -0.0,
// infinities), with and without a NaN: the order and ranks of the plain stages.
TEST(ItemRanking, ItemsRankedByScoreAreThoseOfTheSortingAndRankStages) {
  std::mt19937 random(3);
  // 0.0 and -0.0 compare equal and so must share one run, although their bits differ.
  const std::vector<double> values = {0.0, -0.0, 0.25, -1.5, 7.0, std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};
  std::vector<double> tied(100000);
  for (double& score : tied) score = values[random() % values.size()];
  std::vector<double> distinct(70000);
  // Drawn from a million values, so ties are rare, in contrast to the seven values above.
  for (double& score : distinct) score = double(random() % 1000000) / 7.0;
  std::vector<double> withNaN(tied.begin(), tied.begin() + 3000);
  // A NaN compares neither less nor greater than any score, so where it ends up depends on how the
  // sort goes about its work; the result must still match the reference exactly.
  withNaN[17] = withNaN[2500] = nan;
  for (const std::string metric : {"MAE", "Accuracy"}) {
    const VantuSpecification specification = specificationWithMetric(metric);
    for (const bool reversed : {false, true}) {
      for (const std::vector<double>* scores : {&tied, &distinct, &withNaN}) {
        const auto expected = stagedRanks(*scores, reversed, specification);
        // The expected list is computed once and holds for both thread counts, so the result may
        // not depend on how the work is split.
        for (const unsigned threads : {1u, 4u}) {
          EXPECT_EQ(rankedByScore(*scores, reversed, specification, threads), expected)
              << metric << " reversed " << reversed << " of " << scores->size() << " on " << threads;
        }
      }
    }
  }
  // One item or none needs no metric.
  const VantuSpecification noMetric;
  EXPECT_EQ(rankedByScore({}, false, noMetric, 2), (std::vector<std::pair<std::uint32_t, double>>{}));
  // Even a NaN gets rank 1 when it is the only item, as nothing is compared.
  EXPECT_EQ(rankedByScore({nan}, false, noMetric, 2), (std::vector<std::pair<std::uint32_t, double>>{{0, 1.0}}));
}

}  // namespace
}  // namespace vantu
