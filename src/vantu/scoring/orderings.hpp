#pragma once

// The orderings of scored items: the three-way comparison of doubles that every ordering
// uses, the comparators of records and of diff pairs, the strict tests of the rank stage,
// and the stages that hand records or pairs on in file order or sorted, worst or best
// first.
//
// A comparison (compareNumbers) answers less when x < y, else equal when x == y, else
// greater: so any comparison with a NaN answers greater, in either argument order, and
// -0.0 equals 0.0.
// That is no order where NaN occurs, so sorting uses only the natural merge sort
// (data/statistics/natural_merge_sort.hpp), whose steps alone decide where NaN lands.

#include <cstddef>
#include <optional>
#include <vector>

#include "data/statistics/rank_pairs.hpp"
#include "support/stream.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/metrics/metric_ordering.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// Lower score first / higher score first; Record is LineRecord or LineRecordView.
template <typename Record>
Ordering lineRecordScoreAscCmp(const Record& a, const Record& b) {
  return compareNumbers(a.score, b.score);
}
template <typename Record>
Ordering lineRecordScoreDescCmp(const Record& a, const Record& b) {
  return compareNumbers(b.score, a.score);
}

// The change of score of a diff pair: the main output's score minus the second output's.
template <typename Pair>
double scoreChange(const Pair& pair) {
  return pair.second.score - pair.first.score;
}

// Smaller change first / larger change first; each computes both changes afresh.
template <typename Pair>
Ordering scoreChangeAscCmp(const Pair& p, const Pair& q) {
  return compareNumbers(scoreChange(p), scoreChange(q));
}
template <typename Pair>
Ordering scoreChangeDescCmp(const Pair& p, const Pair& q) {
  return scoreChangeAscCmp(q, p);
}

// The strict tests of the rank stage: false for equal scores and whenever a score is NaN.
template <typename Record>
bool scoreGreaterThan(const Record& a, const Record& b) {
  return a.score > b.score;
}
template <typename Record>
bool scoreLessThan(const Record& a, const Record& b) {
  return a.score < b.score;
}

// The way a sorting ordering sorts its scores (or changes of score): worst first is
// highest first for a metric where lower is better, lowest first otherwise; best first
// the opposite. Nothing for KeepTheOriginalOrder.
enum class ScoreSort { Ascending, Descending };
std::optional<ScoreSort> scoreSortFor(ResultOrdering ordering, MetricOrdering direction);

// The records (or pairs) in file order for KeepTheOriginalOrder, each handed on as it
// arrives. Otherwise every one is read first (an error while reading reaches the consumer
// before any of them), sorted stably by score (or change of score) as scoreSortFor says,
// and handed on in that order; equal scores keep their file order. The sort runs on
// `threads` threads, with the same order on any number.
support::StreamPtr<LineRecordView> orderLineRecords(ResultOrdering ordering, MetricOrdering direction,
                                                    support::StreamPtr<LineRecordView> records, unsigned threads = 1);
support::StreamPtr<RecordPairView> orderByScoreChange(ResultOrdering ordering, MetricOrdering direction,
                                                      support::StreamPtr<RecordPairView> pairs, unsigned threads = 1);

}  // namespace vantu
