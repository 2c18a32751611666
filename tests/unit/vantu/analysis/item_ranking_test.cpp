#include "vantu/analysis/item_ranking.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/record_streams.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> ranksOf(const std::vector<double>& scores, bool reversed, const std::string& metric) {
  const VantuSpecification specification = specificationWithMetric(metric);
  const auto ranked = rankStage(reversed, specification, recordStream(recordsScored(scores)));
  std::vector<double> ranks;
  std::size_t line = 0;
  while (auto item = ranked->next()) {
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
  EXPECT_EQ(single->next()->rank, 1.0);
  EXPECT_FALSE(single->next());

  const auto two = rankStage(false, noMetric, recordStream(recordsScored({1.0, 2.0})));
  try {
    two->next();
    FAIL() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "no metric given");
  }
}

}  // namespace
}  // namespace vantu
