#include "support/ascii_words.hpp"

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/utf8.hpp"

namespace vantu::support {
namespace {

std::vector<std::string_view> asciiWords(std::string_view text) {
  std::vector<std::string_view> words;
  forEachAsciiWord(text, [&](std::size_t start, std::size_t end) { words.push_back(text.substr(start, end - start)); });
  return words;
}

// Random ASCII texts of every length around the blocks of 64 bytes, of every kind of white
// space and of the bytes next to them (the unit separator, DEL, "!"): the words of the
// byte-by-byte split.
TEST(AsciiWords, AreTheWordsOfTheSplitByCharacters) {
  if (!kAsciiWordsSplitFast) GTEST_SKIP() << "not split by blocks here";
  const std::string bytes = std::string("\t\n\v\f\r \x08\x0e\x1f!\x7f") + "ab";
  std::mt19937 random(11);
  for (std::size_t length = 0; length <= 200; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += bytes[random() % bytes.size()];
      EXPECT_EQ(asciiWords(text), splitWords(text)) << "length " << length;
    }
  }
  EXPECT_EQ(asciiWords("  one two\tthree  "), (std::vector<std::string_view>{"one", "two", "three"}));
  const std::string block(64, 'x');
  const std::string blockThenWord = block + " y";
  EXPECT_EQ(asciiWords(blockThenWord), (std::vector<std::string_view>{block, "y"}));
}

}  // namespace
}  // namespace vantu::support
