#include "vantu/scoring/orderings.hpp"

#include <cstddef>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "data/statistics/natural_merge_sort.hpp"
#include "support/fatal.hpp"

namespace vantu {

std::optional<ScoreSort> scoreSortFor(ResultOrdering ordering, MetricOrdering direction) {
  const bool lowerIsBetter = direction == MetricOrdering::TheLowerTheBetter;
  switch (ordering) {
    case ResultOrdering::KeepTheOriginalOrder:
      return std::nullopt;
    case ResultOrdering::FirstTheWorst:
      return lowerIsBetter ? ScoreSort::Descending : ScoreSort::Ascending;
    case ResultOrdering::FirstTheBest:
      return lowerIsBetter ? ScoreSort::Ascending : ScoreSort::Descending;
  }
  support::fatal("unknown result ordering");
}

namespace {

// A key to sort by and the position of its element in the collected list.
struct SortKey {
  double key;
  std::size_t position;
};

// The positions of the keys in the order of the natural merge sort under the ascending
// or descending comparison of the keys; the sort copies only these small pairs.
std::vector<std::size_t> sortedPositions(std::vector<SortKey> order, ScoreSort sort) {
  if (sort == ScoreSort::Ascending) {
    naturalMergeSort(order, [](const SortKey& a, const SortKey& b) {
      return compareNumbers(a.key, b.key) == Ordering::Greater;
    });
  } else {
    naturalMergeSort(order, [](const SortKey& a, const SortKey& b) {
      return compareNumbers(b.key, a.key) == Ordering::Greater;
    });
  }
  std::vector<std::size_t> positions;
  positions.reserve(order.size());
  for (const SortKey& key : order) positions.push_back(key.position);
  return positions;
}

// Reads every element at the first pull, keeping its texts in the stage's arena, then
// hands the elements out sorted by key.
template <typename View>
class SortingStage final : public support::Stream<View> {
 public:
  using Keep = View (*)(support::TextArena&, const View&);
  using KeyOf = double (*)(const View&);

  SortingStage(support::StreamPtr<View> upstream, ScoreSort sort, Keep keep, KeyOf keyOf)
      : upstream_(std::move(upstream)), sort_(sort), keep_(keep), keyOf_(keyOf) {}

  std::optional<View> next() override {
    if (upstream_) sortAll();
    if (position_ == order_.size()) return std::nullopt;
    return elements_[order_[position_++]];
  }

 private:
  void sortAll() {
    std::vector<SortKey> keys;
    while (std::optional<View> view = upstream_->next()) {
      keys.push_back(SortKey{keyOf_(*view), elements_.size()});
      elements_.push_back(keep_(arena_, *view));
    }
    upstream_.reset();
    order_ = sortedPositions(std::move(keys), sort_);
  }

  support::StreamPtr<View> upstream_;
  ScoreSort sort_;
  Keep keep_;
  KeyOf keyOf_;
  support::TextArena arena_;
  std::deque<View> elements_;  // grows in blocks, never copied
  std::vector<std::size_t> order_;
  std::size_t position_ = 0;
};

double recordScore(const LineRecordView& record) { return record.score; }
double pairChange(const RecordPairView& pair) { return scoreChange(pair); }

}  // namespace

std::vector<std::size_t> sortedScorePositions(const std::vector<double>& scores, ScoreSort sort) {
  std::vector<SortKey> keys;
  keys.reserve(scores.size());
  for (std::size_t i = 0; i < scores.size(); ++i) keys.push_back(SortKey{scores[i], i});
  return sortedPositions(std::move(keys), sort);
}

support::StreamPtr<LineRecordView> orderLineRecords(ResultOrdering ordering, MetricOrdering direction,
                                                    support::StreamPtr<LineRecordView> records) {
  const std::optional<ScoreSort> sort = scoreSortFor(ordering, direction);
  if (!sort) return records;
  return std::make_unique<SortingStage<LineRecordView>>(std::move(records), *sort, keepRecord, recordScore);
}

support::StreamPtr<RecordPairView> orderByScoreChange(ResultOrdering ordering, MetricOrdering direction,
                                                      support::StreamPtr<RecordPairView> pairs) {
  const std::optional<ScoreSort> sort = scoreSortFor(ordering, direction);
  if (!sort) return pairs;
  return std::make_unique<SortingStage<RecordPairView>>(std::move(pairs), *sort, keepPair, pairChange);
}

}  // namespace vantu
