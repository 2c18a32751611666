#include "vantu/evaluation/line_batches.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantu/inputs/line_source.hpp"

namespace vantu {
namespace {

support::LineStreamPtr leniently(const std::string& data, std::size_t chunkSize) {
  return decodeLinesLeniently(
      std::make_unique<support::LineReader>(support::bytesFromString(data, "<memory>", chunkSize)));
}

std::vector<std::string> linesOneByOne(support::LineStream& stream) {
  std::vector<std::string> lines;
  while (const std::optional<std::string_view> line = stream.next()) lines.emplace_back(*line);
  return lines;
}

// Reads batch after batch until one is the last; the batch's memory is used again.
std::vector<std::string> linesInBatches(support::LineStream& stream, std::size_t maxLines, std::size_t maxBytes) {
  std::vector<std::string> lines;
  LineBatch batch;
  do {
    batch.read(stream, maxLines, maxBytes);
    EXPECT_TRUE(batch.size() <= maxLines);
    for (std::size_t i = 0; i < batch.size(); ++i) lines.emplace_back(batch.line(i));
  } while (!batch.isLast());
  return lines;
}

// Batches read in bulk hold exactly the lines that the stream gives one by one, whatever
// the chunk boundaries and the batch limits: lines spanning chunks, carriage returns,
// empty lines, a last line without a LINE FEED, bad bytes repaired, a sequence split
// between chunks.
TEST(LineBatch, HoldsTheLinesOfTheStreamWhateverTheChunksAndLimits) {
  const std::vector<std::string> data = {
      "",
      "\n",
      "one",
      "1.5\n-2\n\n3e4\r\n",
      "a long line that spans several chunks\nshort\nx",
      "caf\xc3\xa9\n\xff bad\n\xe2\x82\nend \xe2\x82\xac\n\n\n",
      std::string(300, 'z') + "\n" + std::string(5, '\n') + "tail",
  };
  for (const std::string& text : data) {
    for (const std::size_t chunkSize : {1, 2, 5, 64, 1 << 18}) {
      const std::vector<std::string> expected = linesOneByOne(*leniently(text, chunkSize));
      for (const std::size_t maxLines : {1, 3, 1000}) {
        for (const std::size_t maxBytes : {std::size_t{1}, std::size_t{7}, SIZE_MAX}) {
          const auto stream = leniently(text, chunkSize);
          EXPECT_EQ(linesInBatches(*stream, maxLines, maxBytes), expected)
              << "data " << testing::PrintToString(text) << ", chunks of " << chunkSize << ", " << maxLines
              << " lines, " << maxBytes << " bytes";
        }
      }
    }
  }
}

// A stream without a bulk form is read line by line into the same batches.
TEST(LineBatch, ReadsAnyLineStream) {
  struct Lines final : support::LineStream {
    std::vector<std::string> lines{"a", "", "b\r", "c"};
    std::size_t next_ = 0;
    std::optional<std::string_view> next() override {
      if (next_ == lines.size()) return std::nullopt;
      return std::string_view(lines[next_++]);
    }
  } stream;
  EXPECT_EQ(linesInBatches(stream, 3, SIZE_MAX), stream.lines);
}

}  // namespace
}  // namespace vantu
