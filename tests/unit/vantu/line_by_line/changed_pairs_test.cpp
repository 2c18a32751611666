/*
 * Checks which pairs of records count as changed between two runs. isChangedPair is tried on
 * single pairs, then keepChangedPairs on a stream of them, where the kept pairs must come out in
 * their original order.
 */
#include "vantu/line_by_line/changed_pairs.hpp"

#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vantu/scoring/stream_stages.hpp"

namespace vantu {
namespace {

// NaN differs from itself, so two NaN scores count as changed and the outputs alone decide.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

RecordPairView pairOf(std::string_view secondOutput, double secondScore, std::string_view mainOutput,
                      double mainScore) {
  // The second run's record goes first and the main run's second; input, expected text and line
  // number are the same in both.
  return RecordPairView{{"in", "exp", secondOutput, 1, secondScore}, {"in", "exp", mainOutput, 1, mainScore}};
}

TEST(ChangedPairs, KeptOnlyWhenBothTheOutputAndTheScoreChanged) {
  struct Case {
    RecordPairView pair;
    bool kept;
  };
  const Case cases[] = {
      {pairOf("a", 0.0, "a", 1.0), false},   // equal outputs, whatever the scores
      {pairOf("a", kNaN, "a", kNaN), false},
      {pairOf("a", 0.0, "b", 0.0), false},   // two different wrong answers
      {pairOf("a", 0.0, "b", -0.0), false},  // 0.0 equals -0.0
      {pairOf("a", 0.0, "b", 1.0), true},
      {pairOf("a", kNaN, "b", 1.0), true},
      {pairOf("a", kNaN, "b", kNaN), true},
      {pairOf("Yes", 1.0, "yes", 0.0), true},  // exact texts: case counts
      {pairOf("yes", 1.0, "yes ", 0.0), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isChangedPair(c.pair), c.kept) << c.pair.first.output << " / " << c.pair.second.output;
  }
}

TEST(ChangedPairs, TheStageKeepsTheOrderOfTheKeptPairs) {
  std::vector<RecordPair> pairs;
  // The middle pair has equal outputs and must drop out despite its scores of 0 and 1.
  for (const RecordPairView& pair : {pairOf("a", 0, "b", 1), pairOf("a", 0, "a", 1), pairOf("c", 2, "d", 1)}) {
    pairs.push_back(toRecordPair(pair));
  }
  auto kept = keepChangedPairs(std::make_unique<ListStream<RecordPair, RecordPairView>>(
      std::move(pairs), std::vector<std::size_t>{0, 1, 2}, [](const RecordPair& p) { return viewOf(p); }));
  // Copies each main output into an owned string, so the results do not depend on views that a
  // later pull might replace.
  std::vector<std::string> outputs;
  while (auto pair = kept->next()) outputs.emplace_back(pair->second.output);
  EXPECT_EQ(outputs, (std::vector<std::string>{"b", "d"}));
}

}  // namespace
}  // namespace vantu
