/*
 * Checks how bytes from memory, files and standard input become lines, and how the byte sources
 * behave at their edges. A LineReader pulls chunks from its source and cuts them at line feeds, so
 * the tests repeat the same data with several chunk sizes to put the cuts in different places.
 * Other tests cover the line length limit, one line at a time and in bulk, and when a source is
 * opened.
 */
#include "support/line_stream.hpp"

#include <gtest/gtest.h>

#include "fixtures/line_streams.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace vantu::support {
namespace {

std::vector<std::string> readAllLines(LineStream& lines) { return testing::drainLines(lines); }

std::string temporaryPath(const std::string& name) {
  // The process id keeps test processes running at the same time from sharing a file.
  return (std::filesystem::temp_directory_path() / ("vantu_line_stream_" + std::to_string(::getpid()) + "_" + name)).string();
}

void writeFile(const std::string& path, const std::string& contents) {
  // Binary mode keeps CR and LF bytes as given, and the temporary stream closes at the end of the
  // statement, so the contents are written before anyone reads them.
  std::ofstream(path, std::ios::binary) << contents;
}

TEST(LineReader, SplitsAtLineFeedsOnlyWhateverTheChunkBoundaries) {
  struct Case {
    std::string data;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nbc", {"a", "bc"}},
      {"\n\n", {"", ""}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\nb\r\n", {"a\r", "b\r"}},
      {"x\ty\n\xEF\xBB\xBFz", {"x\ty", "\xEF\xBB\xBFz"}},
      {"\xC3\n\xC5\x82\n", {"\xC3", "\xC5\x82"}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunkSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kChunkSize}) {
      // A carriage return or byte order mark stays in the line, and a final line feed adds no
      // empty line after it: "a\n" gives one line, "\n\n" two.
      LineReader reader(bytesFromString(c.data, "data", chunkSize));
      EXPECT_EQ(readAllLines(reader), c.lines) << "data " << c.data << ", chunk size " << chunkSize;
    }
  }
}

TEST(LineReader, RefusesALineLongerThanItsLimitWhereverItIsCut) {
  // Lines of up to 8 bytes pass; the third line, of 9, is refused by its number, both
  // when it lies in one chunk and when it spans chunks or ends the data.
  for (const std::string data : {"12345678\n\n123456789\nx", "12345678\n\n123456789"}) {
    for (std::size_t chunkSize : {std::size_t{1}, std::size_t{4}, kChunkSize}) {
      LineReader reader(bytesFromString(data, "big.tsv", chunkSize), 8);
      EXPECT_EQ(reader.next(), std::optional<std::string_view>("12345678"));
      EXPECT_EQ(reader.next(), std::optional<std::string_view>(""));
      try {
        reader.next();
        // Unlike FAIL, this does not leave the test, so the remaining chunk sizes still run.
        ADD_FAILURE() << "read the long line, chunk size " << chunkSize;
      } catch (const InputError& error) {
        // Numbering starts at 1 and counts the empty second line. The wording stays at 256 MiB
        // even with the limit of 8 bytes passed here.
        EXPECT_STREQ(error.what(), "Line 3 of `big.tsv` is longer than 256 MiB");
      }
    }
  }
}

TEST(LineReader, ReadInBulkRefusesALongLineByItsNumber) {
  // Read into a batch's text, or as blocks of views (after the lines before it).
  const auto appendAll = [](LineReader& reader) {
    std::string text;
    std::vector<std::size_t> ends;
    try {
      // Both limits exceed what the data holds, so a single call runs on into the long line.
      appendLines(reader, text, ends, 100, 1000);
    } catch (const InputError&) {
      // The lines before the long one are kept whole: every end is in the text.
      EXPECT_EQ(text, "1\n2\n");
      // An end is the offset just past a line's last byte, before its line feed: "1" ends at 1,
      // its line feed fills offset 1, and "2" ends at 3.
      EXPECT_EQ(ends, (std::vector<std::size_t>{1, 3}));
      // Passed on so that the loop below can check the message for both ways of reading.
      throw;
    }
  };
  const auto viewAll = [](LineReader& reader) {
    LineBlocks blocks(reader, 100);
    EXPECT_EQ(blocks.next(), std::optional<std::string_view>("1"));
    EXPECT_EQ(blocks.next(), std::optional<std::string_view>("2"));
    // The error is due only here; the two lines before the long one must be handed out first.
    blocks.next();
  };
  for (const std::string data : {"1\n2\n123456789\nx", "1\n2\n123456789"}) {
    for (std::size_t chunkSize : {std::size_t{1}, std::size_t{4}, kChunkSize}) {
      // The two lambdas have different types, so std::function gives them a common one to loop
      // over.
      for (const auto& readAll : {std::function<void(LineReader&)>(appendAll), std::function<void(LineReader&)>(viewAll)}) {
        LineReader reader(bytesFromString(data, "big.tsv", chunkSize), 8);
        try {
          readAll(reader);
          ADD_FAILURE() << "read the long line, chunk size " << chunkSize;
        } catch (const InputError& error) {
          EXPECT_STREQ(error.what(), "Line 3 of `big.tsv` is longer than 256 MiB") << "chunk size " << chunkSize;
        }
      }
    }
  }
}

TEST(LineReader, ReadsAFileOfManyChunksAndLongLines) {
  std::string path = temporaryPath("big");
  // Longer than three times kChunkSize, so the line has to be pieced together from several chunks.
  std::string longLine(3 * kChunkSize + 17, 'x');
  std::string contents;
  for (int i = 0; i < 100000; ++i) contents += std::to_string(i) + "\n";
  contents += longLine + "\nend";
  writeFile(path, contents);

  LineReader reader(openFileBytes(path));
  std::vector<std::string> lines = readAllLines(reader);
  std::filesystem::remove(path);
  // 100000 numbers, the long line and the unterminated "end". It must hold before the indexing
  // below.
  ASSERT_EQ(lines.size(), 100002u);
  EXPECT_EQ(lines[0], "0");
  EXPECT_EQ(lines[99999], "99999");
  EXPECT_EQ(lines[100000], longLine);
  EXPECT_EQ(lines[100001], "end");
}

TEST(FileBytes, OpensNothingBeforeTheFirstReadAndNamesThePathOnFailure) {
  std::string path = temporaryPath("missing");
  ByteSourcePtr source = openFileBytes(path);  // no error yet
  std::string chunk;
  try {
    source->readChunk(chunk);
    FAIL() << "expected an error";
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file `" + path + "`: No such file or directory");
  }
}

TEST(FileBytes, EmptyFileGivesNoChunk) {
  std::string path = temporaryPath("empty");
  writeFile(path, "");
  ByteSourcePtr source = openFileBytes(path);
  std::string chunk;
  EXPECT_FALSE(source->readChunk(chunk));
  // Asking again after the end must give the same answer.
  EXPECT_FALSE(source->readChunk(chunk));
  std::filesystem::remove(path);
}

TEST(StdinBytes, ReadsStandardInputRawAndLeavesItOpen) {
  std::string path = temporaryPath("stdin");
  writeFile(path, "one\r\ntwo\n");
  // Keeps the real standard input so that it can be put back after the test file has taken its
  // place.
  int saved = ::dup(STDIN_FILENO);
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDIN_FILENO);
  ::close(fd);

  std::vector<std::string> lines;
  {
    // The inner scope destroys the reader and its source before the descriptor is checked, so
    // closing it on destruction would show.
    LineReader reader(openStdinBytes());
    lines = readAllLines(reader);
  }
  // Has to come before the saved descriptor is restored, which would make descriptor 0 open again
  // in either case.
  bool stillOpen = ::fcntl(STDIN_FILENO, F_GETFD) != -1;
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  std::filesystem::remove(path);

  EXPECT_EQ(lines, (std::vector<std::string>{"one\r", "two"}));
  EXPECT_TRUE(stillOpen);
}

TEST(ByteSourceAdaptors, PrependedChunkComesFirstAndLazySourceOpensOnFirstRead) {
  int opened = 0;
  ByteSourcePtr lazy = lazyByteSource(
      [&] {
        ++opened;
        return bytesFromString("rest", "inner");
      },
      "lazy");
  EXPECT_EQ(opened, 0);
  ByteSourcePtr source = prependChunk("first ", std::move(lazy));
  std::string chunk;
  ASSERT_TRUE(source->readChunk(chunk));
  EXPECT_EQ(chunk, "first ");
  // Handing out the prepended chunk must not open the source behind it.
  EXPECT_EQ(opened, 0);
  ASSERT_TRUE(source->readChunk(chunk));
  // The chunk's old contents are replaced, not appended to.
  EXPECT_EQ(chunk, "rest");
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(source->readChunk(chunk));
}

}  // namespace
}  // namespace vantu::support
