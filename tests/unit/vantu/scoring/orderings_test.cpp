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
  EXPECT_EQ(compareNumbers(1.0, 2.0), Ordering::Less);
  EXPECT_EQ(compareNumbers(2.0, 2.0), Ordering::Equal);
  EXPECT_EQ(compareNumbers(0.0, -0.0), Ordering::Equal);
  EXPECT_EQ(compareNumbers(2.0, 1.0), Ordering::Greater);
  for (auto [x, y] : {std::pair{kNaN, 1.0}, {1.0, kNaN}, {kNaN, kNaN}}) {
    EXPECT_EQ(compareNumbers(x, y), Ordering::Greater);
  }

  const LineRecordView one{"", "", "", 1, 1.0}, two{"", "", "", 2, 2.0}, nan{"", "", "", 3, kNaN};
  EXPECT_EQ(lineRecordScoreAscCmp(one, two), Ordering::Less);
  EXPECT_EQ(lineRecordScoreDescCmp(one, two), Ordering::Greater);
  EXPECT_EQ(lineRecordScoreAscCmp(one, one), Ordering::Equal);
  EXPECT_EQ(lineRecordScoreDescCmp(one, one), Ordering::Equal);
  for (const auto& [a, b] : {std::pair{nan, one}, {one, nan}, {nan, nan}}) {
    EXPECT_EQ(lineRecordScoreAscCmp(a, b), Ordering::Greater);
    EXPECT_EQ(lineRecordScoreDescCmp(a, b), Ordering::Greater);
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
  EXPECT_EQ(scoreChangeAscCmp(half, tenth), Ordering::Greater);
  EXPECT_EQ(scoreChangeDescCmp(half, tenth), Ordering::Less);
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

// The numbers of the elements (1, 2, ... in file order) in the order in which the stage
// hands them on.
template <typename Element, typename View, typename Stage>
std::vector<RecordNumber> orderOf(std::vector<Element> elements, Stage stage, View (*view)(const Element&),
                                  RecordNumber (*number)(const View&)) {
  std::vector<std::size_t> fileOrder(elements.size());
  std::iota(fileOrder.begin(), fileOrder.end(), 0);
  auto stream = stage(std::make_unique<ListStream<Element, View>>(std::move(elements), fileOrder, view));
  std::vector<RecordNumber> order;
  while (auto element = stream->next()) order.push_back(number(*element));
  return order;
}

std::vector<RecordNumber> orderedRecords(ResultOrdering ordering, MetricOrdering direction,
                                         const std::vector<double>& scores) {
  std::vector<LineRecord> records;
  for (std::size_t i = 0; i < scores.size(); ++i) records.push_back(LineRecord{"", "", "", i + 1, scores[i]});
  return orderOf(
      std::move(records), [&](auto stream) { return orderLineRecords(ordering, direction, std::move(stream)); },
      +[](const LineRecord& r) { return viewOf(r); }, +[](const LineRecordView& r) { return r.lineNumber; });
}

// Pairs whose changes of score are given.
std::vector<RecordNumber> orderedPairs(ResultOrdering ordering, MetricOrdering direction,
                                       const std::vector<double>& changes) {
  std::vector<RecordPair> pairs;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    pairs.push_back(RecordPair{LineRecord{"", "", "", i + 1, 1.0}, LineRecord{"", "", "", i + 1, 1.0 + changes[i]}});
  }
  return orderOf(
      std::move(pairs), [&](auto stream) { return orderByScoreChange(ordering, direction, std::move(stream)); },
      +[](const RecordPair& p) { return viewOf(p); }, +[](const RecordPairView& p) { return p.second.lineNumber; });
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
    if (const std::optional<ScoreSort> sort = scoreSortFor(c.ordering, c.direction)) {
      std::vector<RecordNumber> positions;
      for (const std::size_t position : sortedScorePositions(c.values, *sort)) positions.push_back(position + 1);
      EXPECT_EQ(positions, c.order) << ::testing::PrintToString(c.values);
    }
  }
}

}  // namespace
}  // namespace vantu
