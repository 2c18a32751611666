/*
 * Checks the lazy stream stages by draining them and looking at both the elements and a counter
 * kept outside the stream. One test chains a list source into a counting stage and a collector;
 * the other feeds a self-counting source to the stage that stops at one hundred.
 */
#include "vantu/scoring/stream_stages.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vantu/scoring/line_records.hpp"

namespace vantu {
namespace {

TEST(StreamStages, CollectsInOrderAndCountsWhatPasses) {
  std::vector<LineRecord> records{{"a", "", "", 1, 0.0}, {"b", "", "", 2, 0.0}, {"c", "", "", 3, 0.0}};
  // Starting above zero shows that the stage adds to the caller's counter: 5 plus three records
  // gives 8.
  std::uint64_t counter = 5;
  auto listed = std::make_unique<ListStream<LineRecord, LineRecordView>>(
      records, std::vector<std::size_t>{0, 1, 2}, [](const LineRecord& r) { return viewOf(r); });
  CountingStream<LineRecordView> counted(std::move(listed), counter);
  const std::vector<LineRecord> collected = collectAll(counted, toLineRecord);
  ASSERT_EQ(collected.size(), 3u);
  EXPECT_EQ(collected[0].input, "a");
  EXPECT_EQ(collected[2].input, "c");
  EXPECT_EQ(counter, 8u);
  EXPECT_FALSE(counted.next());
  EXPECT_EQ(counter, 8u);
}

}  // namespace
}  // namespace vantu

namespace vantu {
namespace {

// Counts how many elements were asked for.
class CountedNumbers final : public support::Stream<int> {
 public:
  CountedNumbers(int size, int& pulled) : size_(size), pulled_(pulled) {}
  std::optional<int> next() override {
    // The shared tally is also the next value, and the call that reports the end leaves it
    // unchanged.
    if (pulled_ == size_) return std::nullopt;
    return pulled_++;
  }

 private:
  int size_;
  int& pulled_;
};

TEST(StreamStages, TakesTheFirstHundredAndAsksForNoMore) {
  for (const int size : {0, 1, 99, 100, 101, 250}) {
    int pulled = 0;
    CountedNumbers numbers(size, pulled);
    const std::vector<int> first = takeFirstHundred<int>(numbers);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(std::min(size, 100))) << size;
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], static_cast<int>(i));
    EXPECT_EQ(pulled, std::min(size, 100));
  }
}

}  // namespace
}  // namespace vantu
