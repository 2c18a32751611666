#pragma once

// The ranking stage of the worst-features ranking: each scored item of the ordered
// stream gets its position (from 1.0), the items of a run of equal scores the mean of
// their positions.

#include <cstdint>
#include <vector>

#include "data/statistics/rank_stream.hpp"
#include "support/ordered_tasks.hpp"
#include "support/stream.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/metrics/metric_ordering.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// Whether the next record starts a new run of ties after the previous one.
using GroupingTest = bool (*)(const LineRecordView& previous, const LineRecordView& next);

// The test for a stream that runs worst first (best first when `reversed`) under a
// metric of this direction: the score moving on strictly in the stream's direction
// (scoreGreaterThan for a worst-first stream of a lower-is-better metric and for a
// best-first one of a higher-is-better metric, scoreLessThan otherwise). Any test with a
// NaN score is false, so such an item joins the run before it and the next item joins
// the same run.
GroupingTest rankGroupingTest(bool reversed, MetricOrdering direction);

// The ranked items of the stream. The test comes from the specification's first metric
// when two records are first compared ("no metric given" without one). The records
// held in a run of ties must stay valid while later ones are pulled: the stream is
// sorted, its records kept by its sorting stage.
support::StreamPtr<Ranked<LineRecordView>> rankStage(bool reversed, const VantuSpecification& specification,
                                                     support::StreamPtr<LineRecordView> records);

// A kept item in rank order: its number and its rank.
struct RankedItem {
  std::uint32_t item;
  double rank;
};

// The items of these scores (numbered by their place) in the order and with the ranks
// that the sorting stage of the line-by-line driver (worst first, best first when
// `reversed`) and rankStage give records of these scores in this order. Without a NaN
// score the items are sorted on the threads of `tasks`.
std::vector<RankedItem> rankItemsByScore(const std::vector<double>& scores, bool reversed,
                                         const VantuSpecification& specification, support::OrderedTasks& tasks);

}  // namespace vantu
