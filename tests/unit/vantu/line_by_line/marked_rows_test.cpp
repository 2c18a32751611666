/*
 * Cuts records into spans, renders them with a chunk renderer and checks the tab-separated rows
 * that come out. The row format is pinned first on single records. The threaded writer is then
 * compared byte for byte with rows built one at a time by cut and appendMarkedRow. Failures are
 * raised on two sides, by the stream after its last record and by a renderer in the middle of the
 * work.
 */
#include "vantu/line_by_line/marked_rows.hpp"

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"
#include "support/out_of_memory.hpp"

namespace vantu {
namespace {

using testing::outNamespace;
using testing::word;

// The records, then a failure when `failing`.
class Records final : public support::Stream<LineRecordView> {
 public:
  Records(std::vector<LineRecord> records, bool failing) : records_(std::move(records)), failing_(failing) {}
  std::optional<LineRecordView> next() override {
    if (position_ < records_.size()) return viewOf(records_[position_++]);
    // Thrown only once all records are handed out, and again on each further call, because
    // position_ no longer moves.
    if (failing_) throw std::runtime_error("line 9999: bad");
    return std::nullopt;
  }

 private:
  std::vector<LineRecord> records_;
  bool failing_;
  std::size_t position_ = 0;
};

FactorExtraction noTokenizer() { return FactorExtraction{std::nullopt, BlackBoxDebuggingOptions{}, nullptr, {}}; }

TEST(AppendMarkedRow, ScoreThenTheThreeColumnsByTabs) {
  const SpanLineRecord record{{UnmarkedSpan{"a"}, UnmarkedSpan{"b"}}, {}, {UnmarkedSpan{"w"}, MarkedSpan{1e-13, "v"}}, 1.0};
  std::string row;
  appendMarkedRow(row, plainChunkBytes, record);
  // The empty expected column still gets its tab, so "a b" is followed by two tabs in a row.
  EXPECT_EQ(row, "1.0\ta b\t\tw v");
  // appendMarkedRow adds to the string it is given, so the first row has to go before the second
  // is checked.
  row.clear();
  appendMarkedRow(row, colour8ChunkBytes, SpanLineRecord{{}, {}, {MarkedSpan{1e-13, "v"}}, 0.25});
  // Score and tabs stay free of escape sequences even with colours; only the span text is wrapped.
  EXPECT_EQ(row, "0.25\t\t\t\x1b[0m\x1b[31mv\x1b[0m");
}

// For i = 16 this gives n = "3", input "in3\tx", output "v w3 v", record number 17 and score 4.0.
// Quarters are exact in binary, so the printed scores are short.
std::vector<LineRecord> manyRecords(std::size_t count) {
  std::vector<LineRecord> records;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i % 13);
    records.push_back({"in" + n + "\tx", "e", "v w" + n + " v", static_cast<RecordNumber>(i + 1),
                       static_cast<double>(i) / 4});
  }
  return records;
}

TEST(WriteMarkedRows, TheSameBytesOnAnyNumberOfThreads) {
  // Only "w3" is marked, which puts colour into every thirteenth row and leaves the others
  // unmarked.
  const FeaturePValueMap map = featureMapFromList({{word(outNamespace(), "w3"), 1e-7}});
  const SpanCutting cutting(map, noTokenizer());
  std::string expected;
  for (const LineRecord& record : manyRecords(10000)) {
    SpanLineRecord spans;
    std::vector<PeggedFactor> scratch;
    cutting.cut(viewOf(record), scratch, spans);
    appendMarkedRow(expected, colour256ChunkBytes, spans);
    expected += '\n';
  }
  // Each round needs a fresh stream, since reading uses up the previous one.
  for (const unsigned threads : {1u, 4u}) {
    Records records(manyRecords(10000), false);
    std::ostringstream out;
    writeMarkedRows(records, cutting, colour256ChunkBytes, out, threads);
    EXPECT_EQ(out.str(), expected) << threads;
  }
}

TEST(WriteMarkedRows, TheRowsBeforeAFailureAreWritten) {
  const FeaturePValueMap map;
  const SpanCutting cutting(map, noTokenizer());
  Records records(manyRecords(5000), true);
  std::ostringstream out;
  EXPECT_THROW(writeMarkedRows(records, cutting, plainChunkBytes, out, 4), std::runtime_error);
  const std::string written = out.str();
  // One line end per record: all 5000 rows must reach the output before the exception leaves the
  // writer.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 5000);
  // The tab inside the input has become a space, and the second "v" of "v w0 v" is dropped as a
  // repeat.
  EXPECT_EQ(written.substr(0, 17), "0.0\tin0 x\te\tv w0\n");
}

// Plain text, but the memory runs out at the chunk "w7".
void exhaustingChunkBytes(const StyledChunk& chunk, std::string& bytes) {
  if (chunk.text == "w7") throw std::bad_alloc();
  plainChunkBytes(chunk, bytes);
}

// The memory runs out in the second half of the first batch, where other threads than
// the calling one are at work.
TEST(WriteMarkedRows, RunningOutOfMemoryOnAnyThreadIsReportedAsTheStep) {
  const FeaturePValueMap map;
  const SpanCutting cutting(map, noTokenizer());
  std::vector<LineRecord> list = manyRecords(5000);
  for (std::size_t i = 0; i < 2000; ++i) {
    // With these replaced, the first "w7" left is at index 2009, since 2009 = 154 * 13 + 7.
    if (list[i].output == "v w7 v") list[i].output = "v w8 v";
  }
  for (const unsigned threads : {1u, 4u}) {
    Records records(list, false);
    std::ostringstream out;
    try {
      support::duringStep("scoring the items",
                          [&] { writeMarkedRows(records, cutting, exhaustingChunkBytes, out, threads); });
      // Reached only when nothing was thrown; an exception of another type passes the handler and
      // fails the test as well.
      ADD_FAILURE() << "no failure";
    } catch (const support::OutOfMemory& error) {
      EXPECT_STREQ(error.what(), "out of memory while scoring the items") << threads;
    }
  }
}

}  // namespace
}  // namespace vantu
