#include "support/line_batches.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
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
  support::LineBatch batch;
  do {
    batch.read(stream, maxLines, maxBytes);
    EXPECT_TRUE(batch.size() <= maxLines);
    for (std::size_t i = 0; i < batch.size(); ++i) lines.emplace_back(batch.line(i));
  } while (!batch.isLast());
  return lines;
}

// Streams with lines spanning chunks, carriage returns, empty lines, a last line without
// a LINE FEED, bad bytes repaired, a sequence split between chunks.
const std::vector<std::string> kStreamTexts = {
    "",
    "\n",
    "one",
    "1.5\n-2\n\n3e4\r\n",
    "a long line that spans several chunks\nshort\nx",
    "caf\xc3\xa9\n\xff bad\n\xe2\x82\nend \xe2\x82\xac\n\n\n",
    std::string(300, 'z') + "\n" + std::string(5, '\n') + "tail",
};

// Batches read in bulk hold exactly the lines that the stream gives one by one, whatever
// the chunk boundaries and the batch limits: lines spanning chunks, carriage returns,
// empty lines, a last line without a LINE FEED, bad bytes repaired, a sequence split
// between chunks.
TEST(LineBatch, HoldsTheLinesOfTheStreamWhateverTheChunksAndLimits) {
  for (const std::string& text : kStreamTexts) {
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

// Many short lines with bad bytes among them, so that line feeds fall everywhere in the
// 64-byte blocks that the bulk reader scans.
std::string manyShortLines() {
  std::string text;
  unsigned seed = 7;
  for (int line = 0; line < 400; ++line) {
    seed = seed * 1103515245u + 12345u;
    const unsigned length = (seed >> 16) % 70;
    for (unsigned i = 0; i < length; ++i) text += static_cast<char>('a' + (seed >> (i % 16)) % 26);
    if (line % 37 == 5) text += "\xc3";  // a sequence cut short
    text += '\n';
  }
  return text;
}

// Blocks of views hold exactly the lines that the stream gives one by one, whatever the
// chunk boundaries and the block sizes, and the lines of each block lie one after another,
// a LINE FEED between each two.
TEST(LineBlocks, GiveTheLinesOfTheStreamWhateverTheChunksAndBlocks) {
  std::vector<std::string> data = kStreamTexts;
  data.push_back(manyShortLines());
  for (const std::string& text : data) {
    for (const std::size_t chunkSize : {1, 2, 5, 63, 64, 65, 1 << 18}) {
      const std::vector<std::string> expected = linesOneByOne(*leniently(text, chunkSize));
      for (const std::size_t maxLines : {1, 3, 1000}) {
        const std::string label =
            "data " + testing::PrintToString(text) + ", chunks of " + std::to_string(chunkSize) + ", blocks of " +
            std::to_string(maxLines);
        const auto stream = leniently(text, chunkSize);
        support::LineBlocks blocks(*stream, maxLines);
        std::vector<std::string> lines;
        while (const std::optional<std::string_view> line = blocks.next()) lines.emplace_back(*line);
        EXPECT_EQ(lines, expected) << label;

        const auto joinedStream = leniently(text, chunkSize);
        std::vector<std::string_view> block;
        for (support::nextLines(*joinedStream, block, maxLines); !block.empty();
             support::nextLines(*joinedStream, block, maxLines)) {
          ASSERT_LE(block.size(), maxLines) << label;
          std::string joined;
          for (const std::string_view line : block) joined.append(line).append("\n");
          joined.pop_back();
          const char* const end = block.back().data() + block.back().size();
          EXPECT_EQ(std::string_view(block.front().data(), static_cast<std::size_t>(end - block.front().data())),
                    joined)
              << label;
        }
      }
    }
  }
}

// A block takes no more lines than wanted: the rest stay in the stream.
TEST(LineBlocks, LeaveTheLinesNotWantedInTheStream) {
  for (const std::size_t chunkSize : {1, 4, 1 << 18}) {
    const auto stream = leniently("a\nb\nc\nd\ne\nf\n", chunkSize);
    support::LineBlocks blocks(*stream, 1000);
    EXPECT_EQ(blocks.next(3), std::optional<std::string_view>("a"));
    EXPECT_EQ(blocks.next(2), std::optional<std::string_view>("b"));
    EXPECT_EQ(blocks.next(1), std::optional<std::string_view>("c"));
    EXPECT_EQ(linesOneByOne(*stream), (std::vector<std::string>{"d", "e", "f"})) << "chunks of " << chunkSize;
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
