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
