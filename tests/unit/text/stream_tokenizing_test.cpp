#include "text/stream_tokenizing.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vantu {
namespace {

std::string tokenized(std::optional<Tokenizer> tokenizer, std::string input, std::size_t chunkSize) {
  std::ostringstream out;
  tokenizeStream(tokenizer, support::bytesFromString(std::move(input), "-", chunkSize), out);
  return out.str();
}

TEST(StreamTokenizingTest, LinesEndOnlyAtLineFeeds) {
  const struct {
    std::string input;
    std::string output;
  } cases[] = {
      {"", ""},
      {"a b\nc", "a _ b\nc\n"},
      {"a\n\nb\n", "a\n\nb\n"},
      // The carriage return, the byte-order mark and the tabs stay in their line.
      {"\xEF\xBB\xBFx\ty\r\n", "\xEF\xBB\xBF x \t y \r\n"},
      // One U+FFFD per byte that is not part of valid UTF-8, a truncated end included.
      {"a\xFF" "b\n", "a \xEF\xBF\xBD b\n"},
      {"\xE2\x82" "A\n", "\xEF\xBF\xBD \xEF\xBF\xBD A\n"},
      {"\xC0\x80\n", "\xEF\xBF\xBD \xEF\xBF\xBD\n"},
      {"\xED\xA0\x80\n", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD\n"},
      {"x\xE2\x82", "x \xEF\xBF\xBD \xEF\xBF\xBD\n"},
      {"\xC5\xBC\n", "\xC5\xBC\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // Chunk boundaries, even inside a character, change nothing.
    for (const std::size_t chunkSize : {1, 2, 3, 1024}) {
      EXPECT_EQ(tokenized(Tokenizer::CharacterByCharacter, c.input, chunkSize), c.output);
    }
  }
}

// A source that must never be read.
class UntouchableBytes final : public support::ByteSource {
 public:
  bool readChunk(std::string&) override {
    ADD_FAILURE() << "the input was read";
    return false;
  }
  std::string sourceName() const override { return "-"; }
};

TEST(StreamTokenizingTest, WithoutTokenizerFailsBeforeReading) {
  std::ostringstream out;
  try {
    tokenizeStream(std::nullopt, std::make_unique<UntouchableBytes>(), out);
    FAIL() << "no failure";
  } catch (const NoTokenizerError& e) {
    EXPECT_STREQ(e.what(), "a tokenizer must be specified with --tokenizer option");
  }
  EXPECT_EQ(out.str(), "");
}

TEST(StreamTokenizingTest, FailedOutputIsAnError) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  EXPECT_THROW(tokenizeStream(Tokenizer::V13a, support::bytesFromString("a\nb\n"), out), std::runtime_error);
}

}  // namespace
}  // namespace vantu
