/*
 * Scored records and record pairs are compared, then put in worst-first, best-first or file order,
 * and the results are checked against two references: orders written out by hand, and
 * naturalMergeSort run over (key, position) pairs. Elements go in through a ListStream, pass the
 * ordering stage and are pulled back one by one, their record numbers or whole contents showing
 * where each came from. The same scores are also sorted as bare keys in HeldKeys, which must agree
 * with the streams. NaN is the delicate part: its comparisons are not a consistent order, so the
 * results depend on the sorting algorithm itself.
 */
#include "vantu/scoring/orderings.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/statistics/natural_merge_sort.hpp"
#include "support/text_arena.hpp"
#include "vantu/scoring/held_keys.hpp"
#include "vantu/scoring/stream_stages.hpp"

namespace vantu {
namespace {

// The positions of the scores (from 0) as HeldKeys sorts them, as the sort of the
// worst-features ranking holds them.
std::vector<std::size_t> sortedScorePositions(const std::vector<double>& scores, ScoreSort sort) {
  HeldKeys keys;
  // The index travels with the score as its place, so once the keys are sorted the places tell
  // where each score stood.
  for (std::size_t i = 0; i < scores.size(); ++i) keys.push(scores[i], i);
  keys.sort(sort);
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < keys.size(); ++i) positions.push_back(static_cast<std::size_t>(keys[i].place));
  return positions;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// With NaN on either side the answer is Greater, so swapping the operands does not flip it. That
// breaks the strict weak ordering std::sort and std::stable_sort require, which is why the tests
// with NaN compare against one particular merge sort.
TEST(Orderings, ComparisonsOfDoublesAndRecords) {
  EXPECT_EQ(compareNumbers(1.0, 2.0), Ordering::Less);
  EXPECT_EQ(compareNumbers(2.0, 2.0), Ordering::Equal);
  EXPECT_EQ(compareNumbers(0.0, -0.0), Ordering::Equal);
  EXPECT_EQ(compareNumbers(2.0, 1.0), Ordering::Greater);
  // NaN is tried on the left, on the right and on both sides, as each could take a different
  // branch.
  for (auto [x, y] : {std::pair{kNaN, 1.0}, {1.0, kNaN}, {kNaN, kNaN}}) {
    EXPECT_EQ(compareNumbers(x, y), Ordering::Greater);
  }

  const LineRecordView one{"", "", "", 1, 1.0}, two{"", "", "", 2, 2.0}, nan{"", "", "", 3, kNaN};
  EXPECT_EQ(lineRecordScoreAscCmp(one, two), Ordering::Less);
  EXPECT_EQ(lineRecordScoreDescCmp(one, two), Ordering::Greater);
  EXPECT_EQ(lineRecordScoreAscCmp(one, one), Ordering::Equal);
  EXPECT_EQ(lineRecordScoreDescCmp(one, one), Ordering::Equal);
  // Both directions answer Greater for NaN. Swapping the operands for the descending comparison
  // keeps this, while inverting the ascending result would give Less.
  for (const auto& [a, b] : {std::pair{nan, one}, {one, nan}, {nan, nan}}) {
    EXPECT_EQ(lineRecordScoreAscCmp(a, b), Ordering::Greater);
    EXPECT_EQ(lineRecordScoreDescCmp(a, b), Ordering::Greater);
    // The yes-or-no comparisons are false for NaN, as the built-in > and < are, unlike the
    // three-way ones just above.
    EXPECT_FALSE(scoreGreaterThan(a, b));
    EXPECT_FALSE(scoreLessThan(a, b));
  }
  EXPECT_FALSE(scoreGreaterThan(one, one));
  EXPECT_FALSE(scoreLessThan(one, one));
  EXPECT_TRUE(scoreGreaterThan(two, one));
  EXPECT_TRUE(scoreLessThan(one, two));

  // A pair scored 0.25 on the second output and 0.75 on the main one changed by 0.5.
  const RecordPairView half{{"", "", "", 1, 0.25}, {"", "", "", 1, 0.75}};
  // This pair changed by 0.1, less than the 0.5 of the other, so ascending order puts it first and
  // descending order second.
  const RecordPairView tenth{{"", "", "", 2, 0.0}, {"", "", "", 2, 0.1}};
  // 0.25, 0.75 and their difference are exact in binary, so exact equality is fair here.
  EXPECT_EQ(scoreChange(half), 0.5);
  EXPECT_EQ(scoreChangeAscCmp(half, tenth), Ordering::Greater);
  EXPECT_EQ(scoreChangeDescCmp(half, tenth), Ordering::Less);
}

TEST(Orderings, WorstAndBestFirstByTheMetricsDirection) {
  using enum ResultOrdering;
  // When lower is better the worst score is the highest, so worst-first sorts descending. Turning
  // round either the metric's direction or the ordering turns the sort round, and turning both
  // gives the same sort again.
  const MetricOrdering lower = MetricOrdering::TheLowerTheBetter, higher = MetricOrdering::TheHigherTheBetter;
  // Keeping the order yields no sort at all instead of a third kind, so callers must test the
  // optional before using it.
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
  // The size is taken here, before elements is moved into the stream. The indices 0, 1, ... n-1
  // make the ListStream give the elements as they stand in the vector.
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
  // Numbers start at 1, so the number of a record is its index in scores plus one, which is how
  // the expected orders name it.
  for (std::size_t i = 0; i < scores.size(); ++i) records.push_back(LineRecord{"", "", "", i + 1, scores[i]});
  // The unary + turns each lambda without captures into a function pointer. Without it the
  // compiler could not deduce View from the parameters of orderOf.
  return orderOf(
      std::move(records), [&](auto stream) { return orderLineRecords(ordering, direction, std::move(stream)); },
      +[](const LineRecord& r) { return viewOf(r); }, +[](const LineRecordView& r) { return r.lineNumber; });
}

// Pairs whose changes of score are given.
std::vector<RecordNumber> orderedPairs(ResultOrdering ordering, MetricOrdering direction,
                                       const std::vector<double>& changes) {
  std::vector<RecordPair> pairs;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // The change is the second score less the first, so 1.0 and 1.0 + change give back the wanted
    // value: 3 is stored as 1 and 4. NaN stays NaN. The values in the table survive the addition
    // exactly, and 0.0 and -0.0 both become a change of 0.0, still a tie.
    pairs.push_back(RecordPair{LineRecord{"", "", "", i + 1, 1.0}, LineRecord{"", "", "", i + 1, 1.0 + changes[i]}});
  }
  return orderOf(
      std::move(pairs), [&](auto stream) { return orderByScoreChange(ordering, direction, std::move(stream)); },
      +[](const RecordPair& p) { return viewOf(p); }, +[](const RecordPairView& p) { return p.second.lineNumber; });
}

TEST(Orderings, SortsWithTiesAndNaNAsTheNaturalMergeSortPlacesThem) {
  using enum ResultOrdering;
  const MetricOrdering lower = MetricOrdering::TheLowerTheBetter, higher = MetricOrdering::TheHigherTheBetter;
  // One list of values serves as record scores, as changes of score and as bare keys, all expected
  // to come out in the same order.
  struct Case {
    ResultOrdering ordering;
    MetricOrdering direction;
    std::vector<double> values;
    std::vector<RecordNumber> order;  // of the items, numbered from 1 in file order
  };
  // With {1, 2, NaN} ascending, 1 against NaN answers Greater, so NaN moves ahead of both and the
  // order is 3, 1, 2. Three NaN come out as 3, 2, 1, since each answers Greater against the next
  // and so counts as out of order. Real ties answer Equal and stay put: {2, 1, 2, 1} ascending
  // gives 2, 4, 1, 3.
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
    // KeepTheOriginalOrder has no ScoreSort, so its case checks the streams alone.
    if (const std::optional<ScoreSort> sort = scoreSortFor(c.ordering, c.direction)) {
      std::vector<RecordNumber> positions;
      // Places count from 0 and the expected orders from 1.
      for (const std::size_t position : sortedScorePositions(c.values, *sort)) positions.push_back(position + 1);
      EXPECT_EQ(positions, c.order) << ::testing::PrintToString(c.values);
    }
  }
}

// Many records and pairs of random texts (tabs, empty ones, one longer than an arena
// chunk) and scores (ties, -0.0 and 0.0, both signs, with and without NaN), sorted both
// ways: the same records, in the order of the natural merge sort of their keys in file
// order.
TEST(Orderings, SortedElementsAreTheirRecordsInTheNaturalMergeSortsOrder) {
  // The fixed seed makes each run draw the same texts and scores, so a failure can be repeated.
  // Adding or removing a draw changes all the data after it.
  std::mt19937_64 generator(17);
  const auto text = [&generator](std::size_t i) {
    // Item 777 is one byte longer than a chunk in each of its texts, so no single chunk of the
    // default size could hold one.
    if (i == 777) return std::string(support::TextArena::kChunkSize + 1, 'y');
    const char* const pieces[] = {"", "a", "b\tc", "\t", "item ", "\xC3\xA9", "12.5"};
    std::string result;
    // Between 0 and 4 pieces are joined; the count is drawn once, before the pieces. Both a count
    // of 0 and the empty piece lead to empty texts.
    for (std::uint64_t n = generator() % 5; n > 0; --n) result += pieces[generator() % 7];
    return result;
  };
  const auto score = [&generator](bool withNaN) {
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1e300, -1e-300, 3.25};
    // About one score in fifty is NaN. With withNaN false the test stops before drawing, so the
    // two rounds use the generator differently.
    if (withNaN && generator() % 50 == 0) return kNaN;
    // A third of the scores come from eight values, which makes ties, and meetings of 0.0 with
    // -0.0, frequent among 5000 items.
    if (generator() % 3 == 0) return values[generator() % 8];
    // The remainder is made signed before 1000 is taken off, as an unsigned subtraction would wrap
    // round. The results are eighths from -125 to 125, all exact.
    return static_cast<double>(static_cast<std::int64_t>(generator() % 2001) - 1000) / 8.0;
  };
  const auto sameRecord = [](const LineRecord& a, const LineRecord& b) {
    // Scores are compared by their bits: == would call NaN different from itself and could not
    // tell 0.0 from -0.0.
    return a.input == b.input && a.expected == b.expected && a.output == b.output && a.lineNumber == b.lineNumber &&
           std::bit_cast<std::uint64_t>(a.score) == std::bit_cast<std::uint64_t>(b.score);
  };
  for (const bool withNaN : {false, true}) {
    std::vector<LineRecord> records;
    std::vector<RecordPair> pairs;
    for (std::size_t i = 0; i < 5000; ++i) {
      // Braces evaluate their elements from left to right, so the draws for the three texts and
      // the score come in a fixed order.
      records.push_back(LineRecord{text(i), text(i), text(i), i + 1, score(withNaN)});
      const LineRecord first{text(i), text(i), text(i), i + 1, score(withNaN)};
      // The input and the expected text are each shared with the first record about half the time,
      // so pairs with equal and with differing texts both occur.
      LineRecord second{generator() % 2 == 0 ? first.input : text(i), generator() % 2 == 0 ? first.expected : text(i),
                        text(i), i + 1, score(withNaN)};
      pairs.push_back(RecordPair{first, second});
    }
    for (const ScoreSort sort : {ScoreSort::Ascending, ScoreSort::Descending}) {
      // This holds for TheHigherTheBetter, the direction passed to both stages below; with the
      // other direction the two names would have to change places.
      const ResultOrdering ordering =
          sort == ScoreSort::Ascending ? ResultOrdering::FirstTheWorst : ResultOrdering::FirstTheBest;
      const auto expectedOrder = [sort](const std::vector<double>& keys) {
        std::vector<std::pair<double, std::size_t>> keyed;
        for (std::size_t i = 0; i < keys.size(); ++i) keyed.emplace_back(keys[i], i);
        // True means that a has to go after b. Equal gives false, which leaves ties in file order,
        // and descending swaps the operands so that NaN still answers Greater.
        naturalMergeSort(keyed, [sort](const auto& a, const auto& b) {
          const Ordering order =
              sort == ScoreSort::Ascending ? compareNumbers(a.first, b.first) : compareNumbers(b.first, a.first);
          return order == Ordering::Greater;
        });
        return keyed;
      };

      // The stream hands out the elements in the order of the natural merge sort of their keys.
      const auto expectSorted = [&](auto& stream, const auto& elements, auto keyOf, auto same) {
        std::vector<double> keys;
        for (const auto& element : elements) keys.push_back(keyOf(element));
        for (const auto& [key, position] : expectedOrder(keys)) {
          const auto element = stream.next();
          // An ASSERT in a lambda leaves the lambda only, so the test carries on with its later
          // checks after a failure here.
          ASSERT_TRUE(element);
          ASSERT_TRUE(same(*element, elements[position])) << position;
        }
        // A stream that repeats or invents elements is caught here, as one more pull must give
        // nothing.
        EXPECT_FALSE(stream.next());
      };
      // Records and pairs are equally many, so one list of indices serves both streams.
      std::vector<std::size_t> fileOrder(records.size());
      std::iota(fileOrder.begin(), fileOrder.end(), 0);
      const auto sortedRecords = orderLineRecords(ordering, MetricOrdering::TheHigherTheBetter,
                                                  std::make_unique<ListStream<LineRecord, LineRecordView>>(
                                                      records, fileOrder, +[](const LineRecord& r) { return viewOf(r); }));
      expectSorted(*sortedRecords, records, [](const LineRecord& r) { return r.score; },
                   [&](const LineRecordView& a, const LineRecord& b) { return sameRecord(toLineRecord(a), b); });
      // The positions of the scores alone come in the same order.
      std::vector<double> scores;
      for (const LineRecord& record : records) scores.push_back(record.score);
      std::vector<std::size_t> expectedPositions;
      for (const auto& [key, position] : expectedOrder(scores)) expectedPositions.push_back(position);
      // Positions are compared, not scores, so NaN cannot spoil the equality.
      EXPECT_EQ(sortedScorePositions(scores, sort), expectedPositions);
      const auto sortedPairs = orderByScoreChange(ordering, MetricOrdering::TheHigherTheBetter,
                                                  std::make_unique<ListStream<RecordPair, RecordPairView>>(
                                                      pairs, fileOrder, +[](const RecordPair& p) { return viewOf(p); }));
      // A pair's key is its change, which is NaN as soon as either score is NaN.
      expectSorted(*sortedPairs, pairs, [](const RecordPair& p) { return scoreChange(p); },
                   [&](const RecordPairView& a, const RecordPair& b) {
                     return sameRecord(toLineRecord(a.first), b.first) && sameRecord(toLineRecord(a.second), b.second);
                   });
    }
  }
}

// Records and pairs numbered with gaps of every size, going back and near the ends of the
// range, with texts of the lengths about the bounds of their held forms, some longer than
// a page of the held rows: each handed out whole.
TEST(Orderings, SortedElementsKeepTheirNumbersAndTexts) {
  // The steps between neighbours include 0, 1, 127, a step back by one, and a fall from the
  // largest number to 0, so numbers may neither be assumed to rise nor to fit in a signed 64-bit
  // integer.
  const RecordNumber numbers[] = {1, 1, 2, 129, 130, 100000, 99999, 5, RecordNumber{1} << 63,
                                  std::numeric_limits<RecordNumber>::max(), 0, 7, 300, 300};
  const std::size_t lengths[] = {0, 1, 31, 32, 63, 64, 127, 128, 5000};
  // The letter marks the field a text belongs to, so fields of equal length that were swapped
  // would still be noticed. The index wraps round the nine lengths.
  const auto text = [&](std::size_t i, char letter) { return std::string(lengths[i % std::size(lengths)], letter); };
  // Nine lengths three times over give 27 items, more than the 14 numbers, which therefore start
  // again at item 14.
  const std::size_t count = 3 * std::size(lengths);
  std::vector<LineRecord> records;
  std::vector<RecordPair> pairs;
  for (std::size_t i = 0; i < count; ++i) {
    const RecordNumber number = numbers[i % std::size(numbers)];
    // The scores run 0, 1, 2, 3 and repeat, so each is shared by several items and ties matter.
    const double score = static_cast<double>((i * 5) % 4);
    // The three fields step through the lengths at different speeds. Item 13 has an input and an
    // expected text of 63 bytes and an output of 31.
    records.push_back(LineRecord{text(i, 'i'), text(i / 3, 'e'), text(i / 9 + 1, 'o'), number, score});
    const LineRecord first{text(i / 9, 'i'), text(i, 'e'), text(i / 3, 'o'), number, 1.0};
    // The second record shares the input, and for even items the expected text too. It takes the
    // next number in the list, so the two numbers of a pair usually differ: item 8 has 2^63 and
    // the largest value.
    pairs.push_back(RecordPair{first, LineRecord{first.input, i % 2 == 0 ? first.expected : text(i + 4, 'f'),
                                                 text(i + 2, 'p'), numbers[(i + 1) % std::size(numbers)],
                                                 1.0 + score}});
  }
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  // No score is NaN here, so the standard stable sort gives a valid reference. The changes of the
  // pairs equal the record scores exactly, so this one order serves both streams.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return records[a].score > records[b].score; });
  const auto same = [](const LineRecordView& a, const LineRecord& b) {
    return a.input == b.input && a.expected == b.expected && a.output == b.output && a.lineNumber == b.lineNumber &&
           a.score == b.score;
  };
  std::vector<std::size_t> fileOrder(count);
  std::iota(fileOrder.begin(), fileOrder.end(), 0);
  const auto sortedRecords = orderLineRecords(
      ResultOrdering::FirstTheBest, MetricOrdering::TheHigherTheBetter,
      std::make_unique<ListStream<LineRecord, LineRecordView>>(records, fileOrder, +[](const LineRecord& r) {
        return viewOf(r);
      }));
  const auto sortedPairs = orderByScoreChange(
      ResultOrdering::FirstTheBest, MetricOrdering::TheHigherTheBetter,
      std::make_unique<ListStream<RecordPair, RecordPairView>>(pairs, fileOrder, +[](const RecordPair& p) {
        return viewOf(p);
      }));
  // Both streams are pulled in step, and each element is compared in full with its source, not
  // just by its number.
  for (const std::size_t i : order) {
    const std::optional<LineRecordView> record = sortedRecords->next();
    ASSERT_TRUE(record);
    EXPECT_TRUE(same(*record, records[i])) << i;
    const std::optional<RecordPairView> pair = sortedPairs->next();
    ASSERT_TRUE(pair);
    EXPECT_TRUE(same(pair->first, pairs[i].first) && same(pair->second, pairs[i].second)) << i;
  }
  EXPECT_FALSE(sortedRecords->next());
  EXPECT_FALSE(sortedPairs->next());
}

}  // namespace
}  // namespace vantu
