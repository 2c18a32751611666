/*
 * Checks the two steps of choosing the best among several outputs for the same item. zipCandidates
 * reads one record from each stream into a list, main output first, and selectBestRecord picks one
 * record of such a list by score. The streams here are built from lists, with a counter that shows
 * how far each was read, or end in an exception to show that surplus lines are noticed.
 */
#include "vantu/line_by_line/oracle.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantu/scoring/stream_stages.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kHigher = MetricOrdering::TheHigherTheBetter;
constexpr auto kLower = MetricOrdering::TheLowerTheBetter;

// The rule behind the table: going from left to right, a candidate replaces the best so far when
// it is at least as good. Comparisons with NaN are false, so a NaN candidate never takes over, and
// a NaN in first place is never replaced.
TEST(SelectBestRecord, TheLastOfTheBestWinsAndNaNNeverDoes) {
  struct Case {
    MetricOrdering direction;
    std::vector<double> scores;  // main output first
    std::size_t chosen;
  };
  const Case cases[] = {
      {kHigher, {0.5}, 0},
      {kHigher, {0.5, 0.7, 0.6}, 1},
      {kHigher, {0.9, 0.7, 0.6}, 0},
      {kHigher, {0.5, 0.5}, 1},            // a tie goes to the later output
      {kHigher, {0.2, 0.7, 0.7, 0.7}, 3},  // the last of three equal best
      {kLower, {0.5, 0.3, 0.4}, 1},
      {kLower, {0.5, 0.7, 0.5}, 2},
      {kHigher, {0.5, kNaN, 0.1}, 0},  // a NaN is passed over
      {kLower, {0.5, kNaN, 0.5}, 2},
      {kHigher, {kNaN, 0.7, 0.9}, 0},  // a NaN main output stays
      {kLower, {kNaN, 0.1}, 0},
      {kHigher, {0.0, 0.0, 0.0}, 2},
  };
  for (const Case& c : cases) {
    std::vector<LineRecordView> candidates;
    // Texts and record numbers are all the same, so the score alone can tell the candidates apart.
    for (double score : c.scores) candidates.push_back({"", "", "", 1, score});
    const LineRecordView& best = selectBestRecord(c.direction, candidates);
    // The result refers to an element of the list itself, not to a copy, so the distance between
    // the addresses is its index.
    EXPECT_EQ(&best - candidates.data(), static_cast<std::ptrdiff_t>(c.chosen)) << "case " << (&c - cases);
  }
}

// Its records, then TooManyLines: what a scored stream gives for an output with a
// surplus line.
class SurplusLineStream final : public support::Stream<LineRecordView> {
 public:
  explicit SurplusLineStream(std::vector<std::string> outputs) : outputs_(std::move(outputs)) {}
  std::optional<LineRecordView> next() override {
    // Signals the end by throwing, never by an empty optional, so a reader notices the surplus
    // only if it asks once more after the last record.
    if (position_ == outputs_.size()) throw VantuException(failure::TooManyLines{});
    return LineRecordView{"", "", outputs_[position_++], 1, 0.0};
  }

 private:
  std::vector<std::string> outputs_;
  std::size_t position_ = 0;
};

// A list of records together with a count of how many were read from its stream. The count is
// updated while the stream is read, so the object has to outlive the stream.
struct Streams {
  std::vector<LineRecord> records;
  std::uint64_t pulled = 0;
  support::StreamPtr<LineRecordView> stream() {
    // Indices 0, 1, 2 and so on: the records are given in the order of the list.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < records.size(); ++i) order.push_back(i);
    return std::make_unique<CountingStream<LineRecordView>>(
        std::make_unique<ListStream<LineRecord, LineRecordView>>(records, order,
                                                                 [](const LineRecord& r) { return viewOf(r); }),
        pulled);
  }
};

LineRecord recordWithOutput(std::string output) { return LineRecord{"", "", std::move(output), 1, 0.0}; }

TEST(ZipCandidates, ListsInStreamOrderUntilOneEndsThenReadsTheOthersToTheirEnds) {
  Streams main{{recordWithOutput("m1"), recordWithOutput("m2")}};
  Streams first{{recordWithOutput("a1"), recordWithOutput("a2"), recordWithOutput("a3"), recordWithOutput("a4")}};
  Streams second{{recordWithOutput("b1"), recordWithOutput("b2"), recordWithOutput("b3")}};
  std::vector<support::StreamPtr<LineRecordView>> streams;
  streams.push_back(main.stream());
  streams.push_back(first.stream());
  streams.push_back(second.stream());
  const auto zipped = zipCandidates(std::move(streams));
  std::vector<std::string> outputs;
  while (auto list = zipped->next()) {
    for (const LineRecordView& record : *list) outputs.emplace_back(record.output);
  }
  // Two lists of three: the main stream has only two records, so "a3" and "b3" never appear in a
  // list.
  EXPECT_EQ(outputs, (std::vector<std::string>{"m1", "a1", "b1", "m2", "a2", "b2"}));
  // Two of these records went into lists; "a3" and "a4" were read just to reach the end. The pull
  // that finds the end is not counted.
  EXPECT_EQ(first.pulled, 4u);
  EXPECT_EQ(second.pulled, 3u);
  // Asking again after the end gives the end again.
  EXPECT_FALSE(zipped->next());
}

TEST(ZipCandidates, ASurplusLineOfALaterStreamIsReportedAfterTheFirstEnds) {
  Streams main{{recordWithOutput("m1")}};
  std::vector<support::StreamPtr<LineRecordView>> streams;
  streams.push_back(main.stream());
  streams.push_back(std::make_unique<SurplusLineStream>(std::vector<std::string>{"a1", "a2"}));
  const auto zipped = zipCandidates(std::move(streams));
  // The first list is complete with "m1" and "a1", so the surplus "a2" has not been noticed yet.
  ASSERT_TRUE(zipped->next());
  // The main stream has ended, so the other one is read on: it gives "a2" and then throws, and the
  // exception reaches the caller.
  EXPECT_THROW(zipped->next(), VantuException);
}

}  // namespace
}  // namespace vantu
