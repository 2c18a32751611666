/*
 * Compresses texts with the fixtures, feeds them to autoDecompress in chunks of a chosen size and
 * compares what comes out. The format is picked from the first chunk alone, so chunk size matters
 * twice: for detection, and for decoders that must carry their state across chunk borders. Damaged
 * inputs have to end in an InputError that names the source.
 */
#include "support/decompress.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "compression_fixtures.hpp"

namespace vantu::support {
namespace {

using vantu::testing::bzip2Compress;
using vantu::testing::gzipCompress;
using vantu::testing::manyLines;
using vantu::testing::xzCompress;

// The end is told by a false return, so an empty chunk before it counts as a failure.
std::string readAll(ByteSource& source) {
  std::string all;
  std::string chunk;
  while (source.readChunk(chunk)) {
    EXPECT_FALSE(chunk.empty());
    all += chunk;
  }
  return all;
}

std::string decompressInChunks(const std::string& data, std::size_t chunkSize) {
  ByteSourcePtr source = autoDecompress(bytesFromString(data, "in.tsv", chunkSize));
  return readAll(*source);
}

struct Format {
  const char* name;
  std::function<std::string(const std::string&)> compress;
};
const Format kFormats[] = {{"gzip", gzipCompress}, {"xz", xzCompress}, {"bzip2", bzip2Compress}};

TEST(DetectCompression, LooksAtTheFirstTwoBytesOnly) {
  // Two bytes decide, so plain text that begins with BZ is taken for bzip2. The literals after
  // \xFD are split because a hex escape swallows following hex digits: "\xFD7" would be read as
  // one escape.
  struct Case {
    std::string firstChunk;
    CompressionFormat format;
  } cases[] = {
      {"", CompressionFormat::Plain},
      {"\x1F", CompressionFormat::Plain},
      {"\x1F\x8B", CompressionFormat::Gzip},
      {"BZ", CompressionFormat::Bzip2},
      {"BZh9", CompressionFormat::Bzip2},
      {"BZ text", CompressionFormat::Bzip2},
      {"\xFD" "7", CompressionFormat::Xz},
      {"\xFD" "7zXZ", CompressionFormat::Xz},
      {"bz", CompressionFormat::Plain},
      {"\x8B\x1F", CompressionFormat::Plain},
      {"plain text", CompressionFormat::Plain},
  };
  for (const Case& c : cases) EXPECT_EQ(detectCompression(c.firstChunk), c.format) << c.firstChunk;
}

TEST(AutoDecompress, DecodesEveryFormatLargerThanAChunkWhateverTheInputChunks) {
  std::string text = manyLines(60000);  // about 1 MB, several output chunks
  ASSERT_GT(text.size(), 3 * kChunkSize);
  for (const Format& format : kFormats) {
    std::string compressed = format.compress(text);
    // Starts at 2, the smallest first chunk that still shows the whole signature.
    for (std::size_t chunkSize : {std::size_t{2}, std::size_t{7}, std::size_t{4096}, kChunkSize}) {
      EXPECT_EQ(decompressInChunks(compressed, chunkSize), text) << format.name << " in chunks of " << chunkSize;
    }
  }
}

TEST(AutoDecompress, ReadsConcatenatedStreamsAsOne) {
  for (const Format& format : kFormats) {
    // Chunks of 5 bytes do not line up with the streams, so the end of one and the start of the
    // next can share a chunk.
    std::string compressed = format.compress("first\n") + format.compress("second\n");
    EXPECT_EQ(decompressInChunks(compressed, 5), "first\nsecond\n") << format.name;
  }
}

TEST(AutoDecompress, PassesPlainDataAndShortFirstChunksThrough) {
  EXPECT_EQ(decompressInChunks("", kChunkSize), "");
  EXPECT_EQ(decompressInChunks("\x1F", kChunkSize), "\x1F");
  EXPECT_EQ(decompressInChunks("plain\ttext\n", kChunkSize), "plain\ttext\n");
  // Only the first chunk decides: a one-byte first chunk makes the whole stream plain.
  std::string gzipped = gzipCompress("x\n");
  EXPECT_EQ(decompressInChunks(gzipped, 1), gzipped);
  EXPECT_EQ(decompressInChunks(gzipped, 2), "x\n");
}

TEST(AutoDecompress, CorruptOrTruncatedDataIsAnErrorNamingTheInput) {
  std::string text = manyLines(2000);
  struct Case {
    std::string description;
    std::string data;
  };
  std::vector<Case> cases = {{"text starting with BZ", "BZ is not bzip2\n"}};
  for (const Format& format : kFormats) {
    std::string compressed = format.compress(text);
    std::string corrupt = compressed;
    // XOR with a nonzero value changes each of the 16 bytes for certain.
    for (std::size_t i = compressed.size() / 2; i < compressed.size() / 2 + 16; ++i) corrupt[i] ^= 0x55;
    cases.push_back({std::string(format.name) + " corrupt", corrupt});
    // A gzip trailer is 8 bytes long, so cutting 9 also removes the end of the compressed data.
    cases.push_back({std::string(format.name) + " truncated", compressed.substr(0, compressed.size() - 9)});
    // Three bytes are enough to detect the format but not to hold a full header.
    cases.push_back({std::string(format.name) + " header only", compressed.substr(0, 3)});
    cases.push_back({std::string(format.name) + " with trailing garbage", compressed + "garbage"});
  }
  for (const Case& c : cases) {
    // Created outside the try block: the error is expected while reading, not on construction.
    ByteSourcePtr source = autoDecompress(bytesFromString(c.data, "data/out.tsv", 1000));
    try {
      readAll(*source);
      ADD_FAILURE() << c.description << ": no error";
    } catch (const InputError& error) {
      EXPECT_NE(std::string(error.what()).find("`data/out.tsv`"), std::string::npos)
          << c.description << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace vantu::support
