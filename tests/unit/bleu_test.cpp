/*
 * Checks the per-item n-gram counts behind BLEU and GLEU against tables worked out by hand. Each
 * row gives the references and the output as plain text, which words() and references() split into
 * tokens. The BLEU rows hold nine numbers: the clipped matches for n = 1 to 4, the closest
 * reference length, then the output's n-gram totals for n = 1 to 4. The GLEU rows hold the matches
 * over all four sizes and the larger of the two n-gram totals.
 */
#include "vantu/bleu.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantu {
namespace {

// Words separated by single blanks; the empty text is the empty sequence.
TokenSequence words(const std::string& text) {
  TokenSequence result;
  std::istringstream stream(text);
  // Extraction skips runs of whitespace, so no empty token can arise.
  for (std::string word; stream >> word;) result.push_back(word);
  return result;
}

std::vector<TokenSequence> references(std::initializer_list<const char*> texts) {
  std::vector<TokenSequence> result;
  for (const char* text : texts) result.push_back(words(text));
  return result;
}

TEST(BleuItemCounts, ClipsByTheLeastCountOfTheReferencesHoldingTheNGram) {
  struct Case {
    std::vector<TokenSequence> references;
    const char* output;
    BleuItemCounts counts;
  };
  // In the first row "the" occurs four times in the output but twice in the reference, so the
  // match is clipped to 2. The closest length is 6, and four tokens give totals of 4, 3, 2 and 1.
  const Case cases[] = {
      {references({"the cat sat on the mat"}), "the the the the", {2, 0, 0, 0, 6, 4, 3, 2, 1}},
      // the: min over the positive values 2 and 1, not the largest.
      {references({"the the x", "the y z"}), "the the the", {1, 1, 0, 0, 3, 3, 2, 1, 0}},
      // A reference without the n-gram does not lower the bound.
      {references({"the the", "a b"}), "the the", {2, 1, 0, 0, 2, 2, 1, 0, 0}},
      {references({"a b c d"}), "a b c d", {4, 3, 2, 1, 4, 4, 3, 2, 1}},
      {references({"a b c d e"}), "x a b c q", {3, 2, 1, 0, 5, 5, 4, 3, 2}},
      // Tokens are compared exactly.
      {references({"The cat"}), "the cat", {1, 0, 0, 0, 2, 2, 1, 0, 0}},
      {references({"a b", "c d e"}), "", {0, 0, 0, 0, 2, 0, 0, 0, 0}},
      {references({"a"}), "a", {1, 0, 0, 0, 1, 1, 0, 0, 0}},
      {references({"a b c"}), "a b c", {3, 2, 1, 0, 3, 3, 2, 1, 0}},
      // An empty reference is length 0: distance 2 against 2, the shorter wins.
      {references({"", "a b c d"}), "a b", {2, 1, 0, 0, 0, 2, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bleuItemCounts(c.references, words(c.output)), c.counts) << c.output;
  }
}

TEST(BleuItemCounts, ClosestReferenceLengthPrefersTheShorterOnATie) {
  struct Case {
    std::vector<std::size_t> lengths;
    std::int64_t closest;
  };
  // The output has five tokens, so lengths 6 and 4 are both at distance 1 and 4 wins, whichever is
  // listed first.
  const Case cases[] = {
      {{6, 4}, 4}, {{4, 6}, 4}, {{7, 3, 5}, 5}, {{3, 7}, 3}, {{9}, 9}, {{0, 10}, 0},
  };
  const TokenSequence output = words("o o o o o");
  for (const Case& c : cases) {
    std::vector<TokenSequence> refs;
    // Makes a sequence of that many "r" tokens; they match nothing in the output, so only the
    // length matters.
    for (std::size_t length : c.lengths) refs.emplace_back(length, "r");
    // Index 4 is the closest reference length, between the four matches and the four totals.
    EXPECT_EQ(bleuItemCounts(refs, output)[4], c.closest) << ::testing::PrintToString(c.lengths);
  }
}

TEST(GleuItemCounts, ChoosesTheReferenceWithTheGreatestRatioTheLastOnTies) {
  struct Case {
    std::vector<TokenSequence> references;
    const char* output;
    GleuItemCounts counts;
  };
  // First row: the output matches 4 + 3 + 2 + 1 = 10 n-grams, and the reference has 5 + 4 + 3 + 2
  // = 14, more than the output's 10, hence {10, 14}. In the second row the output is the longer
  // side, with 3 + 2 + 1 = 6.
  const Case cases[] = {
      {references({"a b c d e"}), "a b c d", {10, 14}},
      {references({"a"}), "a a a", {1, 6}},
      // Both ratios are 1/6: the later reference wins.
      {references({"a x", "a b q r s t"}), "a b c", {3, 18}},
      {references({"a b q r s t", "a x"}), "a b c", {1, 6}},
      {references({"a b c", "x y"}), "a b c", {6, 6}},
      {references({"a b", "c d e"}), "", {0, 6}},
      // An empty output against an empty reference has D = 0, ratio 1.0.
      {references({"", "a b"}), "", {0, 0}},
      {references({"a b", ""}), "", {0, 0}},
      {references({"p q"}), "x", {0, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gleuItemCounts(c.references, words(c.output)), c.counts) << c.output;
  }
}

TEST(NGramStatistics, RefuseAnEmptyListOfReferences) {
  // No references at all is an error, unlike a single empty reference, which the tables above
  // accept as length 0.
  const std::vector<TokenSequence> none;
  EXPECT_THROW(bleuItemCounts(none, words("a")), std::invalid_argument);
  EXPECT_THROW(gleuItemCounts(none, words("a")), std::invalid_argument);
}

}  // namespace
}  // namespace vantu
