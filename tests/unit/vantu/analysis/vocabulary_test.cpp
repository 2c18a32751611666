#include "vantu/analysis/vocabulary.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantu {
namespace {

std::uint32_t add(Vocabulary& vocabulary, const std::string& text) {
  return vocabulary.add(text, support::byteKeyHash(text));
}

TEST(Vocabulary, NumbersTextsInTheOrderOfArrivalAndPlacesThemInByteOrder) {
  Vocabulary vocabulary;
  const std::vector<std::string> texts = {"b", "ab", "", "a", "\xc5\x82", "Z", std::string("a\0", 2)};
  for (std::uint32_t i = 0; i < texts.size(); ++i) EXPECT_EQ(add(vocabulary, texts[i]), i);
  EXPECT_EQ(add(vocabulary, "ab"), 1u);
  EXPECT_EQ(vocabulary.size(), texts.size());
  EXPECT_EQ(vocabulary.text(4), "\xc5\x82");
  EXPECT_EQ(*vocabulary.find("a", support::byteKeyHash("a")), 3u);
  EXPECT_EQ(vocabulary.find("c", support::byteKeyHash("c")), nullptr);
  // "" < "Z" < "a" < "a\0" < "ab" < "b" < "\xc5\x82" (bytes unsigned, a prefix first)
  EXPECT_EQ(vocabulary.placesInTextOrder(), (std::vector<std::uint32_t>{5, 4, 0, 2, 6, 1, 3}));
}

}  // namespace
}  // namespace vantu
