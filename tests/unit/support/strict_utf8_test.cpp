/*
 * Feeds byte strings through strictUtf8 in chunks of several sizes and checks the text that comes
 * out or the error that stops it. One table holds data that passes, including data that ends
 * inside a sequence; the other holds data that must raise InvalidUtf8. Chunks of one byte split
 * every multi-byte sequence, so a result that depended on chunk borders would show.
 */
#include "support/strict_utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantu::support {
namespace {

// Owns the source, so it is destroyed on return and also when a chunk throws, which discards the
// text gathered so far.
std::string readAll(ByteSourcePtr source) {
  std::string all;
  std::string chunk;
  while (source->readChunk(chunk)) all += chunk;
  return all;
}

TEST(StrictUtf8, PassesTextUnchangedWhateverTheChunks) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string data;
    std::string text;
  } cases[] = {
      {"", ""},
      {"abc\n", "abc\n"},
      {"\xEF\xBB\xBF" "bom", "\xEF\xBB\xBF" "bom"},  // a byte-order mark stays
      {"pi\xC4\x99\xC4\x87 \xF0\x9F\x98\x80", "pi\xC4\x99\xC4\x87 \xF0\x9F\x98\x80"},
      // A sequence cut off by the end of the data is no error: one U+FFFD per byte.
      {"a\xC3", "a" + replacement},
      {"a\n\xE2\x82", "a\n" + replacement + replacement},
      {"\xF0\x9F\x98", replacement + replacement + replacement},
  };
  for (const Case& c : cases) {
    // Sizes 1, 2 and 3 cut the four-byte "\xF0\x9F\x98\x80" at different places.
    for (std::size_t chunkSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kChunkSize}) {
      EXPECT_EQ(readAll(strictUtf8(bytesFromString(c.data, "data", chunkSize))), c.text)
          << c.data << ", chunk size " << chunkSize;
    }
  }
}

TEST(StrictUtf8, StopsAtTheFirstBadByteNamingItAndItsPlace) {
  // Offsets count bytes, not characters: "\xC3\xA9" is one character, yet the bad byte after it is
  // at 2. "\xC0\xAF" is an overlong form and "\xED\xA0\x80" a surrogate, both forbidden in UTF-8
  // and reported by their lead byte.
  struct Case {
    std::string data;
    std::string message;
  } cases[] = {
      {"ab\xFF", "Cannot decode byte '\\xff': in `f.tsv` at offset 2 of its text: Invalid UTF-8 stream"},
      {"\x80", "Cannot decode byte '\\x80': in `f.tsv` at offset 0 of its text: Invalid UTF-8 stream"},
      // The sequence that breaks off is reported by its lead byte.
      {"x\xE2\x82" "A", "Cannot decode byte '\\xe2': in `f.tsv` at offset 1 of its text: Invalid UTF-8 stream"},
      {"\xC0\xAF", "Cannot decode byte '\\xc0': in `f.tsv` at offset 0 of its text: Invalid UTF-8 stream"},
      {"\xED\xA0\x80", "Cannot decode byte '\\xed': in `f.tsv` at offset 0 of its text: Invalid UTF-8 stream"},
      {"\xC3\xA9\xF5", "Cannot decode byte '\\xf5': in `f.tsv` at offset 2 of its text: Invalid UTF-8 stream"},
  };
  for (const Case& c : cases) {
    for (std::size_t chunkSize : {std::size_t{1}, kChunkSize}) {
      try {
        readAll(strictUtf8(bytesFromString(c.data, "f.tsv", chunkSize)));
        ADD_FAILURE() << "no error for " << c.data;
      } catch (const InvalidUtf8& error) {
        EXPECT_EQ(std::string(error.what()), c.message) << "chunk size " << chunkSize;
      }
    }
  }
}

}  // namespace
}  // namespace vantu::support
