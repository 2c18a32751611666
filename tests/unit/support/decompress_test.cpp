#include "support/decompress.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/compression_fixtures.hpp"

namespace vantu::support {
namespace {

using vantu::testing::bzip2Compress;
using vantu::testing::gzipCompress;
using vantu::testing::manyLines;
using vantu::testing::xzCompress;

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

TEST(DetectCompression, NeedsTheWholeSignature) {
  struct Case {
    std::string prefix;
    CompressionFormat format;
    bool undecided;
  } cases[] = {
      {"", CompressionFormat::Plain, true},
      {"\x1F", CompressionFormat::Plain, true},
      {"\x1F\x8B", CompressionFormat::Gzip, false},
      {"\x1F\x8B\x08\x00", CompressionFormat::Gzip, false},
      {"\x1Fx", CompressionFormat::Plain, false},
      {"B", CompressionFormat::Plain, true},
      {"BZ", CompressionFormat::Plain, true},
      {"BZh", CompressionFormat::Plain, true},
      {"BZh1", CompressionFormat::Bzip2, false},
      {"BZh9\x31\x41", CompressionFormat::Bzip2, false},
      {"BZh0", CompressionFormat::Plain, false},
      {"BZha", CompressionFormat::Plain, false},
      {"BZ text", CompressionFormat::Plain, false},
      {"BZIP", CompressionFormat::Plain, false},
      {"\xFD" "7", CompressionFormat::Plain, true},
      {"\xFD" "7zXZ", CompressionFormat::Plain, true},
      {std::string("\xFD" "7zXZ\0", 6), CompressionFormat::Xz, false},
      {std::string("\xFD" "7zXZ\0\0\x04", 8), CompressionFormat::Xz, false},
      {"\xFD" "7zXY!", CompressionFormat::Plain, false},
      {"\xFD" "7 is plain", CompressionFormat::Plain, false},
      {"bzh9", CompressionFormat::Plain, false},
      {"\x8B\x1F", CompressionFormat::Plain, false},
      {"plain text", CompressionFormat::Plain, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectCompression(c.prefix), c.format) << ::testing::PrintToString(c.prefix);
    EXPECT_EQ(compressionUndecided(c.prefix), c.undecided) << ::testing::PrintToString(c.prefix);
  }
}

TEST(AutoDecompress, DecodesEveryFormatLargerThanAChunkWhateverTheInputChunks) {
  std::string text = manyLines(60000);  // about 1 MB, several output chunks
  ASSERT_GT(text.size(), 3 * kChunkSize);
  for (const Format& format : kFormats) {
    std::string compressed = format.compress(text);
    for (std::size_t chunkSize : {std::size_t{2}, std::size_t{7}, std::size_t{4096}, kChunkSize}) {
      EXPECT_EQ(decompressInChunks(compressed, chunkSize), text) << format.name << " in chunks of " << chunkSize;
    }
  }
}

TEST(AutoDecompress, ReadsConcatenatedStreamsAsOne) {
  std::string big = manyLines(30000);
  for (const Format& format : kFormats) {
    // An empty member in the middle and a member larger than a chunk at the end.
    std::string compressed =
        format.compress("first\n") + format.compress("") + format.compress("second\n") + format.compress(big);
    for (std::size_t chunkSize : {std::size_t{1}, std::size_t{5}, kChunkSize}) {
      EXPECT_EQ(decompressInChunks(compressed, chunkSize), "first\nsecond\n" + big)
          << format.name << " in chunks of " << chunkSize;
    }
  }
}

TEST(AutoDecompress, ChoosesTheSameFormatHoweverTheFirstBytesArrive) {
  EXPECT_EQ(decompressInChunks("", kChunkSize), "");
  for (std::size_t chunkSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kChunkSize}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunkSize));
    for (const Format& format : kFormats) {
      EXPECT_EQ(decompressInChunks(format.compress("x\n"), chunkSize), "x\n") << format.name;
    }
    // Plain data, also data that begins like a signature or ends inside one.
    for (std::string plain : {"plain\ttext\n", "\x1F", "B", "BZ\n", "BZ is not bzip2\n", "BZh\n",
                              "\xFD" "7zXZ"}) {
      EXPECT_EQ(decompressInChunks(plain, chunkSize), plain) << ::testing::PrintToString(plain);
    }
  }
}

TEST(AutoDecompress, CorruptOrTruncatedDataIsAnErrorNamingTheInput) {
  std::string text = manyLines(2000);
  struct Case {
    std::string description;
    std::string data;
  };
  std::vector<Case> cases = {{"text starting with a bzip2 signature", "BZh9 is not bzip2\n"}};
  for (const Format& format : kFormats) {
    std::string compressed = format.compress(text);
    std::string corrupt = compressed;
    for (std::size_t i = compressed.size() / 2; i < compressed.size() / 2 + 16; ++i) corrupt[i] ^= 0x55;
    cases.push_back({std::string(format.name) + " corrupt", corrupt});
    for (std::size_t cut : {std::size_t{1}, std::size_t{9}, compressed.size() / 2})
      cases.push_back({std::string(format.name) + " without its last " + std::to_string(cut) + " bytes",
                       compressed.substr(0, compressed.size() - cut)});
    cases.push_back({std::string(format.name) + " signature only", compressed.substr(0, kLongestSignature)});
    cases.push_back({std::string(format.name) + " with trailing garbage", compressed + "garbage"});
  }
  for (const Case& c : cases) {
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
