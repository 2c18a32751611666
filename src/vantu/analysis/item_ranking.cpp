#include "vantu/analysis/item_ranking.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/ordered_tasks.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/scoring/held_keys.hpp"
#include "vantu/scoring/orderings.hpp"

namespace vantu {

namespace {

// The grouping test, chosen when it is first needed.
class LazyGroupingTest {
 public:
  LazyGroupingTest(bool reversed, const VantuSpecification& specification)
      : reversed_(reversed), specification_(&specification) {}

  bool operator()(const LineRecordView& previous, const LineRecordView& next) {
    if (test_ == nullptr) test_ = rankGroupingTest(reversed_, getMetricOrdering(mainMetric(*specification_)));
    return test_(previous, next);
  }

 private:
  bool reversed_;
  const VantuSpecification* specification_;
  GroupingTest test_ = nullptr;
};

// Whether a ranked stream that runs worst first (best first when `reversed`) under a
// metric of this direction goes from the highest score to the lowest.
bool highestFirst(bool reversed, MetricOrdering direction) {
  return (direction == MetricOrdering::TheLowerTheBetter) != reversed;
}

// A score alone, as the grouping tests read it.
struct ScoreOnly {
  double score;
};

}  // namespace

GroupingTest rankGroupingTest(bool reversed, MetricOrdering direction) {
  return highestFirst(reversed, direction) ? scoreGreaterThan<LineRecordView> : scoreLessThan<LineRecordView>;
}

support::StreamPtr<Ranked<LineRecordView>> rankStage(bool reversed, const VantuSpecification& specification,
                                                     support::StreamPtr<LineRecordView> records) {
  return rankConduit(std::move(records), LazyGroupingTest(reversed, specification), 1.0);
}

// A run of ties from place `first` (from 0) up to `end` ranks as the rank stream ranks it
// from position first + 1; positions stay exact in a double.
std::vector<RankedItem> rankItemsByScore(const std::vector<double>& scores, bool reversed,
                                         const VantuSpecification& specification, support::OrderedTasks& tasks) {
  if (scores.size() < 2) return scores.empty() ? std::vector<RankedItem>{} : std::vector<RankedItem>{{0, 1.0}};
  const MetricOrdering direction = getMetricOrdering(mainMetric(specification));
  const ResultOrdering ordering = reversed ? ResultOrdering::FirstTheBest : ResultOrdering::FirstTheWorst;
  // Sorted as the sorting stage sorts records: stably, on the threads.
  HeldKeys byScore;
  byScore.reserve(scores.size());
  for (std::size_t i = 0; i < scores.size(); ++i) byScore.push(scores[i], i);
  byScore.sort(*scoreSortFor(ordering, direction), tasks.threadCount());
  std::vector<RankedItem> ranked;
  ranked.reserve(byScore.size());
  const auto rankRun = [&](std::size_t first, std::size_t end) {
    const double start = 1.0 + static_cast<double>(first);
    const double rank = (start + (start + static_cast<double>(end - first - 1))) / 2.0;
    for (std::size_t i = first; i < end; ++i) {
      ranked.push_back(RankedItem{static_cast<std::uint32_t>(byScore[i].place), rank});
    }
  };
  // The runs of ties as the grouping test tells them apart, the test inlined.
  const auto rankAll = [&](auto separates) {
    std::size_t runStart = 0;
    for (std::size_t i = 1; i < byScore.size(); ++i) {
      if (separates(ScoreOnly{byScore[i - 1].key}, ScoreOnly{byScore[i].key})) {
        rankRun(runStart, i);
        runStart = i;
      }
    }
    rankRun(runStart, byScore.size());
  };
  if (highestFirst(reversed, direction)) {
    rankAll([](const ScoreOnly& a, const ScoreOnly& b) { return scoreGreaterThan(a, b); });
  } else {
    rankAll([](const ScoreOnly& a, const ScoreOnly& b) { return scoreLessThan(a, b); });
  }
  return ranked;
}

}  // namespace vantu
