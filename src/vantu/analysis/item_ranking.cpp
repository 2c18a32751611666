#include "vantu/analysis/item_ranking.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/ordered_tasks.hpp"
#include "vantu/metrics/metric.hpp"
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

struct ScoredItem {
  double score;
  std::uint32_t item;
};

LineRecordView recordScored(double score) { return LineRecordView{{}, {}, {}, 0, score}; }

// The items sorted by score as the sorting stage sorts records: stably, on the threads.
std::vector<ScoredItem> itemsByScore(const std::vector<double>& scores, ScoreSort sort, support::OrderedTasks& tasks) {
  const std::vector<std::size_t> places = sortedScorePositions(scores, sort, tasks.threadCount());
  std::vector<ScoredItem> items(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    items[i] = ScoredItem{scores[places[i]], static_cast<std::uint32_t>(places[i])};
  }
  return items;
}

}  // namespace

GroupingTest rankGroupingTest(bool reversed, MetricOrdering direction) {
  const bool highestFirst = (direction == MetricOrdering::TheLowerTheBetter) != reversed;
  return highestFirst ? scoreGreaterThan<LineRecordView> : scoreLessThan<LineRecordView>;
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
  const std::vector<ScoredItem> items = itemsByScore(scores, *scoreSortFor(ordering, direction), tasks);
  const GroupingTest separates = rankGroupingTest(reversed, direction);
  std::vector<RankedItem> ranked;
  ranked.reserve(items.size());
  const auto rankRun = [&](std::size_t first, std::size_t end) {
    const double start = 1.0 + static_cast<double>(first);
    const double rank = (start + (start + static_cast<double>(end - first - 1))) / 2.0;
    for (std::size_t i = first; i < end; ++i) ranked.push_back(RankedItem{items[i].item, rank});
  };
  std::size_t runStart = 0;
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (separates(recordScored(items[i - 1].score), recordScored(items[i].score))) {
      rankRun(runStart, i);
      runStart = i;
    }
  }
  rankRun(runStart, items.size());
  return ranked;
}

}  // namespace vantu
