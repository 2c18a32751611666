#include "vantu/scoring/orderings.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "vantu/scoring/stream_stages.hpp"

namespace vantu {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Orderings, ComparisonsOfDoublesAndRecords) {
  EXPECT_EQ(compareDoubles(1, 2), Comparison::Less);
  EXPECT_EQ(compareDoubles(2, 2), Comparison::Equal);
  EXPECT_EQ(compareDoubles(0.0, -0.0), Comparison::Equal);
  EXPECT_EQ(compareDoubles(2, 1), Comparison::Greater);
  for (auto [x, y] : {std::pair{kNaN, 1.0}, {1.0, kNaN}, {kNaN, kNaN}}) {
    EXPECT_EQ(compareDoubles(x, y), Comparison::Greater);
  }

  const LineRecordView one{"", "", "", 1, 1.0}, two{"", "", "", 2, 2.0}, nan{"", "", "", 3, kNaN};
  EXPECT_EQ(lineRecordScoreAscCmp(one, two), Comparison::Less);
  EXPECT_EQ(lineRecordScoreDescCmp(one, two), Comparison::Greater);
  EXPECT_EQ(lineRecordScoreAscCmp(one, one), Comparison::Equal);
  EXPECT_EQ(lineRecordScoreDescCmp(one, one), Comparison::Equal);
  for (const auto& [a, b] : {std::pair{nan, one}, {one, nan}, {nan, nan}}) {
    EXPECT_EQ(lineRecordScoreAscCmp(a, b), Comparison::Greater);
    EXPECT_EQ(lineRecordScoreDescCmp(a, b), Comparison::Greater);
    EXPECT_FALSE(scoreGreaterThan(a, b));
    EXPECT_FALSE(scoreLessThan(a, b));
  }
  EXPECT_FALSE(scoreGreaterThan(one, one));
  EXPECT_FALSE(scoreLessThan(one, one));
  EXPECT_TRUE(scoreGreaterThan(two, one));
  EXPECT_TRUE(scoreLessThan(one, two));

  // A pair scored 0.25 on the second output and 0.75 on the main one changed by 0.5.
  const RecordPairView half{{"", "", "", 1, 0.25}, {"", "", "", 1, 0.75}};
  const RecordPairView tenth{{"", "", "", 2, 0.0}, {"", "", "", 2, 0.1}};
  EXPECT_EQ(scoreChange(half), 0.5);
  EXPECT_EQ(scoreChangeAscCmp(half, tenth), Comparison::Greater);
  EXPECT_EQ(scoreChangeDescCmp(half, tenth), Comparison::Less);
}

TEST(Orderings, WorstAndBestFirstByTheMetricsDirection) {
  using enum ResultOrdering;
  const MetricOrdering lower = MetricOrdering::TheLowerTheBetter, higher = MetricOrdering::TheHigherTheBetter;
  EXPECT_EQ(scoreSortFor(KeepTheOriginalOrder, lower), std::nullopt);
  EXPECT_EQ(scoreSortFor(FirstTheWorst, lower), ScoreSort::Descending);
  EXPECT_EQ(scoreSortFor(FirstTheWorst, higher), ScoreSort::Ascending);
  EXPECT_EQ(scoreSortFor(FirstTheBest, lower), ScoreSort::Ascending);
  EXPECT_EQ(scoreSortFor(FirstTheBest, higher), ScoreSort::Descending);
}

// The scores in file order (the line numbers tell them apart) as the stage hands them on.
std::vector<RecordNumber> orderedRecords(ResultOrdering ordering, MetricOrdering direction,
                                         const std::vector<double>& scores) {
  std::vector<LineRecord> records;
  for (std::size_t i = 0; i < scores.size(); ++i) records.push_back(LineRecord{"", "", "", i + 1, scores[i]});
  std::vector<std::size_t> fileOrder(records.size());
  std::iota(fileOrder.begin(), fileOrder.end(), 0);
  auto stream = orderLineRecords(ordering, direction,
                                 std::make_unique<ListStream<LineRecord, LineRecordView>>(
                                     std::move(records), fileOrder, [](const LineRecord& r) { return viewOf(r); }));
  std::vector<RecordNumber> order;
  while (auto record = stream->next()) order.push_back(record->lineNumber);
  return order;
}

// The same for pairs whose changes of score are given.
std::vector<RecordNumber> orderedPairs(ResultOrdering ordering, MetricOrdering direction,
                                       const std::vector<double>& changes) {
  std::vector<RecordPair> pairs;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    pairs.push_back(RecordPair{LineRecord{"", "", "", i + 1, 1.0}, LineRecord{"", "", "", i + 1, 1.0 + changes[i]}});
  }
  std::vector<std::size_t> fileOrder(pairs.size());
  std::iota(fileOrder.begin(), fileOrder.end(), 0);
  auto stream = orderByScoreChange(ordering, direction,
                                   std::make_unique<ListStream<RecordPair, RecordPairView>>(
                                       std::move(pairs), fileOrder, [](const RecordPair& p) { return viewOf(p); }));
  std::vector<RecordNumber> order;
  while (auto pair = stream->next()) order.push_back(pair->second.lineNumber);
  return order;
}

TEST(Orderings, SortsWithTiesAndNaNAsTheNaturalMergeSortPlacesThem) {
  using enum ResultOrdering;
  const MetricOrdering lower = MetricOrdering::TheLowerTheBetter, higher = MetricOrdering::TheHigherTheBetter;
  struct Case {
    ResultOrdering ordering;
    MetricOrdering direction;
    std::vector<double> values;
    std::vector<RecordNumber> order;  // of the items, numbered from 1 in file order
  };
  const Case cases[] = {
      {KeepTheOriginalOrder, lower, {3, kNaN, 1}, {1, 2, 3}},
      {FirstTheWorst, higher, {0.5, -1, 0}, {2, 3, 1}},
      {FirstTheWorst, lower, {0.5, -1, 0}, {1, 3, 2}},
      {FirstTheBest, higher, {0.5, -1, 0}, {1, 3, 2}},
      {FirstTheBest, lower, {0.5, -1, 0}, {2, 3, 1}},
      // Ties keep their file order whichever the direction.
      {FirstTheWorst, higher, {2, 1, 2, 1}, {2, 4, 1, 3}},
      {FirstTheWorst, lower, {2, 1, 2, 1}, {1, 3, 2, 4}},
      {FirstTheBest, higher, {0.0, -0.0}, {1, 2}},
      // NaN answers "greater" both ways.
      {FirstTheWorst, higher, {1, 2, kNaN}, {3, 1, 2}},
      {FirstTheWorst, lower, {1, 2, kNaN}, {3, 2, 1}},
      {FirstTheWorst, higher, {1, kNaN, 0}, {3, 2, 1}},
      {FirstTheWorst, lower, {1, kNaN, 0}, {3, 2, 1}},
      {FirstTheWorst, higher, {1, kNaN}, {2, 1}},
      {FirstTheWorst, lower, {1, kNaN}, {2, 1}},
      {FirstTheWorst, higher, {kNaN, 1}, {2, 1}},
      {FirstTheWorst, higher, {kNaN, kNaN, kNaN}, {3, 2, 1}},
      {FirstTheBest, lower, {kNaN, kNaN, kNaN}, {3, 2, 1}},
      {FirstTheWorst, higher, {1, 2, kNaN, 0.5}, {4, 3, 1, 2}},
      {FirstTheWorst, lower, {1, 2, kNaN, 0.5}, {4, 3, 2, 1}},
      {FirstTheWorst, higher, {}, {}},
      {FirstTheWorst, higher, {kNaN}, {1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orderedRecords(c.ordering, c.direction, c.values), c.order) << ::testing::PrintToString(c.values);
    EXPECT_EQ(orderedPairs(c.ordering, c.direction, c.values), c.order) << ::testing::PrintToString(c.values);
  }
}

}  // namespace
}  // namespace vantu
