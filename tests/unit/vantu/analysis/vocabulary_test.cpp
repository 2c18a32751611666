#include "vantu/analysis/vocabulary.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantu {
namespace {

std::uint32_t add(Vocabulary& vocabulary, const std::string& text) {
  return vocabulary.add(text, Vocabulary::hashOf(text));
}

std::optional<std::uint32_t> find(const Vocabulary& vocabulary, const std::string& text) {
  return vocabulary.find(text, Vocabulary::hashOf(text));
}

TEST(Vocabulary, NumbersTextsInTheOrderOfArrivalAndPlacesThemInByteOrder) {
  Vocabulary vocabulary;
  const std::vector<std::string> texts = {"b", "ab", "", "a", "\xc5\x82", "Z", std::string("a\0", 2)};
  for (std::uint32_t i = 0; i < texts.size(); ++i) EXPECT_EQ(add(vocabulary, texts[i]), i);
  EXPECT_EQ(add(vocabulary, "ab"), 1u);
  EXPECT_EQ(vocabulary.size(), texts.size());
  EXPECT_EQ(vocabulary.text(4), "\xc5\x82");
  EXPECT_EQ(find(vocabulary, "a"), 3u);
  EXPECT_EQ(find(vocabulary, "c"), std::nullopt);
  // "" < "Z" < "a" < "a\0" < "ab" < "b" < "\xc5\x82" (bytes unsigned, a prefix first)
  EXPECT_EQ(vocabulary.placesInTextOrder(), (std::vector<std::uint32_t>{5, 4, 0, 2, 6, 1, 3}));
}

// Texts that a slot tells apart by their bytes and length only, or that share their
// first eight bytes and length: each keeps its own number, also when every hash is the
// same and all of them probe the same slots.
TEST(Vocabulary, TellsApartTextsOfSharedBytesAndHashes) {
  const std::vector<std::string> texts = {
      "",         std::string(1, '\0'), std::string(2, '\0'), "abc",        "acc",        "abcd",
      "abdd",     "abcda",             "abcdabcd",            "abcdabcde",  "abcdabcdf",  "abcdabcdfe",
      "bcdabcd",  std::string(8, '\0'), std::string(9, '\0'), "xxxxxxxxyy", "xxxxxxxxyz", std::string(300, 'q'),
      std::string(299, 'q') + "r"};
  for (const bool sameHash : {false, true}) {
    Vocabulary vocabulary;
    const auto hash = [&](const std::string& text) { return sameHash ? 42 : Vocabulary::hashOf(text); };
    for (std::uint32_t i = 0; i < texts.size(); ++i) EXPECT_EQ(vocabulary.add(texts[i], hash(texts[i])), i) << i;
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(vocabulary.find(texts[i], hash(texts[i])), i) << i;
      EXPECT_EQ(vocabulary.text(i), texts[i]);
    }
    EXPECT_EQ(vocabulary.find("abcdabcdg", hash("abcdabcdg")), std::nullopt);
    EXPECT_EQ(vocabulary.find("abce", hash("abce")), std::nullopt);
  }
}

// Growth keeps every number and text; a text larger than a chunk is kept whole; a
// cleared vocabulary numbers from 0 again.
TEST(Vocabulary, KeepsNumbersThroughGrowthAndStartsAfreshWhenCleared) {
  Vocabulary vocabulary;
  const std::string large(3 << 20, 'x');
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(add(vocabulary, "w" + std::to_string(i)), std::uint32_t(i));
    EXPECT_EQ(add(vocabulary, large), 100000u);
    for (int i = 0; i < 100000; i += 997) EXPECT_EQ(find(vocabulary, "w" + std::to_string(i)), std::uint32_t(i));
    EXPECT_EQ(vocabulary.text(100000), large);
    EXPECT_EQ(vocabulary.text(5), "w5");
    vocabulary.clear();
    EXPECT_EQ(vocabulary.size(), 0u);
    EXPECT_EQ(find(vocabulary, "w5"), std::nullopt);
  }
}

}  // namespace
}  // namespace vantu
