/*
 * Table-driven checks of reading tokens with optional probabilities, and of two computations on
 * the result. A token is split into word and probability, a text is cut at white space into such
 * entries, and the likely-word filter and the log loss then take parsed entries as their input. A
 * fault in the splitting can therefore show up in the later tests too, so look at the earlier
 * failures first.
 */
#include "vantu/metrics/prob_list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vantu {
namespace {

TEST(SplitWordAndProb, ReadsAProbabilityAfterTheLastColonOrKeepsTheWholeToken) {
  struct Case {
    const char* token;
    const char* word;
    double probability;
  };
  // EXPECT_EQ below compares doubles exactly, so the text must convert to the same double as the
  // literal. The number needs digits on both sides of the point: "cat:0.5e+0" splits, "cat:5e-1"
  // does not. The range rule is strict to the last bit, since 1.0000000000000002 is the double
  // next above 1.0.
  const Case cases[] = {
      {"cat:0.7", "cat", 0.7},
      {"cat:1.0", "cat", 1.0},
      {"cat:0.0", "cat", 0.0},
      {"cat:+0.5", "cat", 0.5},
      {"cat:0.25e-1", "cat", 0.025},
      {"cat:1.0E0", "cat", 1.0},
      {"cat:0.5e+0", "cat", 0.5},
      {"a:b:0.3", "a:b", 0.3},
      {"cat::0.5", "cat:", 0.5},
      {"a.b:0.9", "a.b", 0.9},
      {"\U0001F600:0.5", "\U0001F600", 0.5},
      // No well-formed probability in [0, 1]: the whole token with 1.0.
      {"cat", "cat", 1.0},
      {"cat:1", "cat:1", 1.0},
      {"cat:5e-1", "cat:5e-1", 1.0},
      {"cat:.5", "cat:.5", 1.0},
      {"cat:5.", "cat:5.", 1.0},
      {"cat:0.5x", "cat:0.5x", 1.0},
      {"cat:0.5e", "cat:0.5e", 1.0},
      {"cat:0.25.5", "cat:0.25.5", 1.0},
      {"cat:1.5", "cat:1.5", 1.0},
      {"cat:1.0000000000000002", "cat:1.0000000000000002", 1.0},
      {"cat:-0.5", "cat:-0.5", 1.0},
      {"cat:2.0e999", "cat:2.0e999", 1.0},
      {"cat: 0.5", "cat: 0.5", 1.0},
      {":0.5", ":0.5", 1.0},
      {"cat:", "cat:", 1.0},
      {"cat:0.5:", "cat:0.5:", 1.0},
      {"", "", 1.0},
  };
  for (const Case& c : cases) {
    const auto [word, probability] = splitWordAndProb(c.token);
    EXPECT_EQ(word, c.word) << c.token;
    EXPECT_EQ(probability.value(), c.probability) << c.token;
  }
  const double negativeZero = splitWordAndProb("cat:-0.0").second.value();
  EXPECT_EQ(negativeZero, 0.0);
  // 0.0 and -0.0 compare equal, so the sign bit is what shows that the minus was kept.
  EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(ParseWordsWithProbs, CutsTheItemAtWhiteSpace) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, double>> entries;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\u00a0\u3000 ", {}},
      {"first-name/1:0.8 surname/3:1.0", {{"first-name/1", 0.8}, {"surname/3", 1.0}}},
      {"  a:0.1\t\tb \u00a0c\u3000d\ve\ff\r\ng ",
       {{"a", 0.1}, {"b", 1.0}, {"c", 1.0}, {"d", 1.0}, {"e", 1.0}, {"f", 1.0}, {"g", 1.0}}},
      // U+0085, U+2028 and U+2029 belong to tokens.
      {"a\u0085b c\u2028d\u2029:0.5", {{"a\u0085b", 1.0}, {"c\u2028d\u2029", 0.5}}},
      {"cat:0.2 cat:0.9", {{"cat", 0.2}, {"cat", 0.9}}},
  };
  for (const Case& c : cases) {
    const ProbList list = parseProbList(c.text);
    // Both entry points must give the same items; the checks below then hold for either.
    EXPECT_EQ(list.items, parseWordsWithProbs(c.text)) << c.text;
    // An assertion rather than an expectation, because the loop indexes list.items up to the
    // expected size.
    ASSERT_EQ(list.items.size(), c.entries.size()) << c.text;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(list.items[i].word, c.entries[i].first) << c.text;
      EXPECT_EQ(list.items[i].probability.value(), c.entries[i].second) << c.text;
    }
  }
}

TEST(WordWithProbOps, MatchesTheExactWordWhateverItsProbability) {
  static_assert(EntityWithProbability<WordWithProbOps>);
  const WordWithProb entry = parseWordWithProb("Cat:0.3");
  EXPECT_EQ(kWordWithProbOps.getProbability(entry), mkProbability(0.3));
  EXPECT_EQ(kWordWithProbOps.getProbabilityValue(entry), 0.3);
  EXPECT_EQ(kWordWithProbOps.getBareEntity(entry), "Cat");
  EXPECT_EQ(kWordWithProbOps.matchScore("Cat", entry), 1.0);
  EXPECT_EQ(kWordWithProbOps.matchScore("cat", entry), 0.0);
  EXPECT_EQ(kWordWithProbOps.matchScore("Cat ", entry), 0.0);
}

TEST(LikelyWords, KeepsTheWordsOfProbabilityAtLeastOneHalf) {
  EXPECT_EQ(likelyWords(parseWordsWithProbs("first-name/1:0.8 surname/3:1.0")),
            (std::vector<std::string>{"first-name/1", "surname/3"}));
  EXPECT_EQ(likelyWords(parseWordsWithProbs("surname/1:0.4")), std::vector<std::string>{});
  // 0.5 is included and 0.4999 is not. Repeated words stay, in input order. "d:1" has no decimal
  // point, so the whole token is a word with probability 1.0 and passes.
  EXPECT_EQ(likelyWords(parseWordsWithProbs("a:0.5 b:0.4999 c a:0.7 d:1")),
            (std::vector<std::string>{"a", "c", "a", "d:1"}));
  EXPECT_EQ(likelyWords({}), std::vector<std::string>{});
}

TEST(MultiLabelLogLoss, SumsTheLogProbabilitiesOfExpectedAndUnexpectedLabels) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<std::string> expected;
    const char* output;
    double value;
  };
  // The loss is minus the sum of log p for expected labels and log(1 - p) for unexpected entries.
  // An expected label without an entry counts as log 0, and an unexpected one at 1.0 gives log(1 -
  // 1), so both lead to infinity. The parentheses fix the order of addition, which matters because
  // the comparison is exact.
  const Case cases[] = {
      {{}, "", 0.0},
      {{"cat", "dog"}, "cat:0.8 dog:0.6 mouse:0.1",
       -((std::log(0.8) + std::log(0.6)) + std::log(1.0 - 0.1))},
      // Entries of an unexpected label all count; only the first entry of an expected one.
      {{}, "cat:0.9 cat:0.2", -(std::log(1.0 - 0.9) + std::log(1.0 - 0.2))},
      {{"cat"}, "cat:0.9 cat:0.2", -std::log(0.9)},
      {{"cat", "cat"}, "cat:0.5", -(std::log(0.5) + std::log(0.5))},
      {{"cat"}, "cat", 0.0},
      {{"cat"}, "dog:0.5", kInfinity},
      {{"cat"}, "cat:0.0", kInfinity},
      {{"cat"}, "cat:0.5 dog:1.0", kInfinity},
      {{"Cat"}, "cat:0.9", kInfinity},
  };
  for (const Case& c : cases) {
    const double value = multiLabelLogLoss(c.expected, parseProbList(c.output));
    EXPECT_EQ(value, c.value) << c.output;
  }
  // In numbers: 0.2231 for cat, 0.5108 for dog and 0.1054 for the unexpected mouse add up to
  // 0.8393.
  EXPECT_NEAR(multiLabelLogLoss({"cat", "dog"}, parseProbList("cat:0.8 dog:0.6 mouse:0.1")), 0.8393,
              5e-5);
  EXPECT_NEAR(multiLabelLogLoss({}, parseProbList("cat:0.9 cat:0.2")), 2.5257, 5e-5);
  EXPECT_NEAR(multiLabelLogLoss({"cat"}, parseProbList("cat:0.9 cat:0.2")), 0.1054, 5e-5);
  EXPECT_NEAR(multiLabelLogLoss({"cat", "cat"}, parseProbList("cat:0.5")), 1.3863, 5e-5);
}

}  // namespace
}  // namespace vantu
