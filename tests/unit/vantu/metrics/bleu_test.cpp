#include "vantu/metrics/bleu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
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
  const Case cases[] = {
      {{6, 4}, 4}, {{4, 6}, 4}, {{7, 3, 5}, 5}, {{3, 7}, 3}, {{9}, 9}, {{0, 10}, 0},
  };
  const TokenSequence output = words("o o o o o");
  for (const Case& c : cases) {
    std::vector<TokenSequence> refs;
    for (std::size_t length : c.lengths) refs.emplace_back(length, "r");
    EXPECT_EQ(bleuItemCounts(refs, output)[4], c.closest) << ::testing::PrintToString(c.lengths);
  }
}

TEST(GleuItemCounts, ChoosesTheReferenceWithTheGreatestRatioTheLastOnTies) {
  struct Case {
    std::vector<TokenSequence> references;
    const char* output;
    GleuItemCounts counts;
  };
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
  const std::vector<TokenSequence> none;
  EXPECT_THROW(bleuItemCounts(none, words("a")), std::invalid_argument);
  EXPECT_THROW(gleuItemCounts(none, words("a")), std::invalid_argument);
}

// Plain counting over token vectors: the definitions of the header, written as directly as
// possible, to check the statistics on many random items.
std::map<TokenSequence, std::int64_t> plainNGramCounts(const TokenSequence& tokens, std::size_t order) {
  std::map<TokenSequence, std::int64_t> counts;
  for (std::size_t start = 0; start + order <= tokens.size(); ++start) {
    ++counts[TokenSequence(tokens.begin() + start, tokens.begin() + start + order)];
  }
  return counts;
}

std::int64_t plainCount(const std::map<TokenSequence, std::int64_t>& counts, const TokenSequence& nGram) {
  const auto found = counts.find(nGram);
  return found == counts.end() ? 0 : found->second;
}

std::int64_t plainTotal(std::size_t length, std::size_t order) {
  return length >= order ? static_cast<std::int64_t>(length - order + 1) : 0;
}

BleuItemCounts plainBleu(const std::vector<TokenSequence>& refs, const TokenSequence& output) {
  BleuItemCounts counts{};
  for (std::size_t order = 1; order <= 4; ++order) {
    std::vector<std::map<TokenSequence, std::int64_t>> refCounts;
    for (const TokenSequence& ref : refs) refCounts.push_back(plainNGramCounts(ref, order));
    for (const auto& [nGram, k] : plainNGramCounts(output, order)) {
      std::int64_t bound = 0;
      for (const auto& counts : refCounts) {
        const std::int64_t v = std::min(k, plainCount(counts, nGram));
        if (v > 0 && (bound == 0 || v < bound)) bound = v;
      }
      counts[order - 1] += bound;
    }
  }
  const auto c = static_cast<std::int64_t>(output.size());
  std::int64_t best = static_cast<std::int64_t>(refs.front().size());
  for (const TokenSequence& ref : refs) {
    const auto length = static_cast<std::int64_t>(ref.size());
    if (std::llabs(length - c) < std::llabs(best - c) || (std::llabs(length - c) == std::llabs(best - c) && length < best)) {
      best = length;
    }
  }
  counts[4] = best;
  counts[5] = c;
  counts[6] = std::max<std::int64_t>(0, c - 1);
  counts[7] = std::max<std::int64_t>(0, c - 2);
  counts[8] = std::max<std::int64_t>(0, c - 3);
  return counts;
}

GleuItemCounts plainGleu(const std::vector<TokenSequence>& refs, const TokenSequence& output) {
  std::int64_t outputTotal = 0;
  for (std::size_t order = 1; order <= 4; ++order) outputTotal += plainTotal(output.size(), order);
  const auto ratio = [](const GleuItemCounts& p) { return p[1] == 0 ? 1.0 : double(p[0]) / double(p[1]); };
  GleuItemCounts best{};
  for (std::size_t r = 0; r < refs.size(); ++r) {
    std::int64_t matches = 0;
    std::int64_t referenceTotal = 0;
    for (std::size_t order = 1; order <= 4; ++order) {
      const auto refCounts = plainNGramCounts(refs[r], order);
      for (const auto& [nGram, k] : plainNGramCounts(output, order)) matches += std::min(k, plainCount(refCounts, nGram));
      referenceTotal += plainTotal(refs[r].size(), order);
    }
    const GleuItemCounts candidate{matches, std::max(referenceTotal, outputTotal)};
    if (r == 0 || ratio(best) <= ratio(candidate)) best = candidate;
  }
  return best;
}

// Random items over a few words, so that n-grams repeat within and across sequences, with
// empty sequences and words that differ only in length or case among them.
TEST(NGramStatistics, AgreeWithPlainCountingOnRandomItems) {
  const std::vector<std::string> vocabulary = {"a", "b", "c", "aa", "A", "the", "cat", "\xC3\xA9", ""};
  std::mt19937 generator(5);
  const auto sequence = [&] {
    TokenSequence tokens(std::uniform_int_distribution<std::size_t>(0, 12)(generator));
    for (std::string& token : tokens) {
      token = vocabulary[std::uniform_int_distribution<std::size_t>(0, vocabulary.size() - 1)(generator)];
    }
    return tokens;
  };
  for (int item = 0; item < 500; ++item) {
    std::vector<TokenSequence> refs(std::uniform_int_distribution<std::size_t>(1, 3)(generator));
    for (TokenSequence& ref : refs) ref = sequence();
    const TokenSequence output = sequence();
    ASSERT_EQ(bleuItemCounts(refs, output), plainBleu(refs, output)) << "item " << item;
    ASSERT_EQ(gleuItemCounts(refs, output), plainGleu(refs, output)) << "item " << item;
  }
}

TEST(NGramStatistics, LongItemsWithManyDistinctTokens) {
  // More distinct tokens than the smallest table holds, and repeated long n-grams.
  TokenSequence reference;
  TokenSequence output;
  for (int i = 0; i < 3000; ++i) {
    reference.push_back("w" + std::to_string(i % 1000));
    output.push_back("w" + std::to_string((i * 7) % 1100));
  }
  const std::vector<TokenSequence> refs = {reference, TokenSequence(reference.begin(), reference.begin() + 50)};
  EXPECT_EQ(bleuItemCounts(refs, output), plainBleu(refs, output));
  EXPECT_EQ(gleuItemCounts(refs, output), plainGleu(refs, output));
}

}  // namespace
}  // namespace vantu
