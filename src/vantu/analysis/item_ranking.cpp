#include "vantu/analysis/item_ranking.hpp"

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

}  // namespace

GroupingTest rankGroupingTest(bool reversed, MetricOrdering direction) {
  const bool highestFirst = (direction == MetricOrdering::TheLowerTheBetter) != reversed;
  return highestFirst ? scoreGreaterThan<LineRecordView> : scoreLessThan<LineRecordView>;
}

support::StreamPtr<Ranked<LineRecordView>> rankStage(bool reversed, const VantuSpecification& specification,
                                                     support::StreamPtr<LineRecordView> records) {
  return rankConduit(std::move(records), LazyGroupingTest(reversed, specification), 1.0);
}

}  // namespace vantu
