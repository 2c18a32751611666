#include "vantu/metrics/bleu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantu {
namespace {

using TokenSequence = std::vector<std::string>;

// The references of an item: its texts joined by TABs.
std::string references(std::initializer_list<const char*> texts) {
  std::string joined;
  bool first = true;
  for (const char* text : texts) {
    if (!first) joined += '\t';
    first = false;
    joined += text;
  }
  return joined;
}

TEST(BleuItemCounts, ClipsByTheLeastCountOfTheReferencesHoldingTheNGram) {
  struct Case {
    std::string references;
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
      // Any word-separator white space cuts tokens; a TAB only between references.
      {references({" a\u00A0b  c\r"}), "a b\tc", {3, 2, 1, 0, 3, 3, 2, 1, 0}},
      {references({"a"}), "a", {1, 0, 0, 0, 1, 1, 0, 0, 0}},
      {references({"a b c"}), "a b c", {3, 2, 1, 0, 3, 3, 2, 1, 0}},
      // An empty reference is length 0: distance 2 against 2, the shorter wins.
      {references({"", "a b c d"}), "a b", {2, 1, 0, 0, 0, 2, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bleuItemCounts(c.references, c.output), c.counts) << c.output;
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
  for (const Case& c : cases) {
    std::string refs;
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
      if (i > 0) refs += '\t';
      for (std::size_t k = 0; k < c.lengths[i]; ++k) refs += "r ";
    }
    EXPECT_EQ(bleuItemCounts(refs, "o o o o o")[4], c.closest) << ::testing::PrintToString(c.lengths);
  }
}

TEST(GleuItemCounts, ChoosesTheReferenceWithTheGreatestRatioTheLastOnTies) {
  struct Case {
    std::string references;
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
    EXPECT_EQ(gleuItemCounts(c.references, c.output), c.counts) << c.output;
  }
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

// The text of the tokens, cut by white space drawn from `spaces` (by default a few kinds).
std::string textOf(const TokenSequence& tokens, std::mt19937& generator,
                   const std::vector<std::string>& spaces = {" ", "  ", "\u00A0", "\r", " \u3000"}) {
  std::string text;
  for (const std::string& token : tokens) {
    text += spaces[std::uniform_int_distribution<std::size_t>(0, spaces.size() - 1)(generator)];
    text += token;
  }
  if (std::uniform_int_distribution<int>(0, 3)(generator) == 0) text += spaces.front();
  return text;
}

// Random items of one to `maxReferences` references and `maxLength` tokens a sequence at
// most, over a few words, so that n-grams repeat within and across sequences.
struct RandomItems {
  std::vector<std::string> vocabulary;
  std::vector<std::string> referenceSpaces;
  std::vector<std::string> outputSpaces;
  std::size_t maxLength;
  std::size_t maxReferences;
  unsigned seed;
};

// The statistics of each of 500 random items, of one to three outputs scored one after
// another, are those of plain counting over its token vectors.
void expectPlainCountsOf(const RandomItems& items) {
  std::mt19937 generator(items.seed);
  const auto sequence = [&] {
    TokenSequence tokens(std::uniform_int_distribution<std::size_t>(0, items.maxLength)(generator));
    for (std::string& token : tokens) {
      token = items.vocabulary[std::uniform_int_distribution<std::size_t>(0, items.vocabulary.size() - 1)(generator)];
    }
    return tokens;
  };
  for (int item = 0; item < 500; ++item) {
    std::vector<TokenSequence> refs(std::uniform_int_distribution<std::size_t>(1, items.maxReferences)(generator));
    std::string refsText;
    for (TokenSequence& ref : refs) {
      ref = sequence();
      if (&ref != &refs.front()) refsText += '\t';
      refsText += textOf(ref, generator, items.referenceSpaces);
    }
    const std::size_t outputs = std::uniform_int_distribution<std::size_t>(1, 3)(generator);
    for (std::size_t k = 0; k < outputs; ++k) {
      const TokenSequence output = sequence();
      const std::string outputText = textOf(output, generator, items.outputSpaces);
      ASSERT_EQ(bleuItemCounts(refsText, outputText), plainBleu(refs, output)) << "item " << item << ", output " << k;
      ASSERT_EQ(gleuItemCounts(refsText, outputText), plainGleu(refs, output)) << "item " << item << ", output " << k;
    }
  }
}

// With empty sequences, and words that differ only in length, case or their last bytes.
TEST(NGramStatistics, AgreeWithPlainCountingOnRandomItems) {
  const std::vector<std::string> spaces = {" ", "  ", "\u00A0", "\r", " \u3000"};
  expectPlainCountsOf({{"a", "b", "c", "aa", "A", "the", "cat", "\xC3\xA9", "\xFF", "abcdefgh", "abcdefghi", "abcdefghij",
                        "abcdefghik", "abcdefghijklmnopq"},
                       spaces, spaces, 12, 3, 5});
}

// ASCII texts, cut by every kind of ASCII white space and holding the control bytes next
// to them, with words long enough to straddle every place in a run of 64 bytes.
TEST(NGramStatistics, AgreeWithPlainCountingOnAsciiItems) {
  const std::vector<std::string> spaces = {" ", "\n", "\v", "\f", "\r", "   ", " \r\n"};
  std::vector<std::string> outputSpaces = spaces;
  outputSpaces.push_back("\t");
  expectPlainCountsOf({{"a", "b", "ab", "\x08", "\x0E", "\x1F", "\x7F", "x\x0Ey", "!", "abcdefghijklmnopqrstuvwxyz0123",
                        "abcdefghijklmnopqrstuvwxyz0124"},
                       spaces, outputSpaces, 30, 2, 11});
}

TEST(NGramStatistics, LongItemsWithManyDistinctTokensAndShortOnesAfterThem) {
  // More distinct tokens than the smallest table holds, and repeated long n-grams; then
  // short items on the same thread's buffers.
  TokenSequence reference;
  TokenSequence output;
  for (int i = 0; i < 3000; ++i) {
    reference.push_back("w" + std::to_string(i % 1000));
    output.push_back("w" + std::to_string((i * 7) % 1100));
  }
  const std::vector<TokenSequence> refs = {reference, TokenSequence(reference.begin(), reference.begin() + 50)};
  std::mt19937 generator(3);
  const std::string refsText = textOf(refs[0], generator) + "\t" + textOf(refs[1], generator);
  const std::string outputText = textOf(output, generator);
  EXPECT_EQ(bleuItemCounts(refsText, outputText), plainBleu(refs, output));
  EXPECT_EQ(gleuItemCounts(refsText, outputText), plainGleu(refs, output));
  EXPECT_EQ(bleuItemCounts("w1 w2 w3", "w1 w2 w4"), (BleuItemCounts{2, 1, 0, 0, 3, 3, 2, 1, 0}));
}

// The outputs of one item scored one after another share the references' tokens; each
// must get the statistics it gets alone, after an item of other references.
TEST(NGramStatistics, OutputsOfOneItemInARowAsEachAlone) {
  std::string longOutput;
  for (int i = 0; i < 200; ++i) longOutput += " the cat w" + std::to_string(i % 7);
  struct Case {
    std::string references;
    std::vector<std::string> outputs;
  };
  const std::vector<Case> cases = {
      // An output longer than the references' table was sized for, then short ones again.
      {"the cat sat on the mat", {"the cat sat", "", "the the the the", longOutput, "mat on sat cat the", "dog"}},
      {"", {"a", "", "a b", ""}},
      {references({"a b", "", "b a", "a b a b"}), {"a b a", "b", "", "a b a b a b"}},
      // Non-ASCII white space cuts tokens; a TAB in the output does not start a reference.
      {references({"x\u00A0y\u3000z", "x y z"}), {"x y z", "x\u00A0y z", "x\u3000y", "xy z", "x\ty z"}},
      // Long tokens that differ only in their last bytes.
      {"abcdefghij abcdefghik abcdefghij", {"abcdefghij abcdefghij", "abcdefghik", "abcdefghijk"}},
  };
  const auto otherItem = [] { bleuItemCounts("unrelated references", "o"); };
  for (const Case& c : cases) {
    std::vector<BleuItemCounts> bleuAlone;
    std::vector<GleuItemCounts> gleuAlone;
    for (const std::string& output : c.outputs) {
      otherItem();
      bleuAlone.push_back(bleuItemCounts(c.references, output));
      otherItem();
      gleuAlone.push_back(gleuItemCounts(c.references, output));
    }
    otherItem();
    for (std::size_t k = 0; k < c.outputs.size(); ++k) {
      const std::string references = c.references;  // the same text at another address
      EXPECT_EQ(bleuItemCounts(references, c.outputs[k]), bleuAlone[k]) << c.references << " | " << c.outputs[k];
      EXPECT_EQ(gleuItemCounts(references, c.outputs[k]), gleuAlone[k]) << c.references << " | " << c.outputs[k];
    }
  }
}

TEST(NGramStatistics, TheSameOnManyThreadsAtOnce) {
  std::vector<std::pair<std::string, std::string>> items;
  for (int i = 0; i < 200; ++i) {
    std::string refs;
    std::string output;
    for (int k = 0; k < 5 + i % 40; ++k) {
      refs += " w" + std::to_string((i * k) % 17);
      output += " w" + std::to_string((i + k) % 13);
    }
    if (i % 3 == 0) refs += "\tw1 w2 w3";
    items.emplace_back(refs, output);
  }
  std::vector<BleuItemCounts> alone;
  for (const auto& [refs, output] : items) alone.push_back(bleuItemCounts(refs, output));
  std::vector<std::vector<BleuItemCounts>> byThread(4);
  std::vector<std::thread> threads;
  for (auto& results : byThread) {
    threads.emplace_back([&items, &results] {
      for (const auto& [refs, output] : items) results.push_back(bleuItemCounts(refs, output));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& results : byThread) EXPECT_EQ(results, alone);
}

}  // namespace
}  // namespace vantu
