#pragma once

// Output items made of labels with probabilities ("first-name/1:0.8 surname/3:1.0"), the
// likely labels of such an item and the multi-label log-loss.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantu/metrics/probability.hpp"

namespace vantu {

struct WordWithProb {
  std::string word;
  Probability probability;
  friend bool operator==(const WordWithProb&, const WordWithProb&) = default;
};

struct ProbList {
  std::vector<WordWithProb> items;
  friend bool operator==(const ProbList&, const ProbList&) = default;
};

// Splits a token at its last ':' into the word and a probability written with a decimal
// point ("cat:0.7"). A token without a well-formed probability in [0, 1] after its last
// colon, or with nothing before it, is a word of its own, whole, with probability 1.0.
std::pair<std::string, Probability> splitWordAndProb(std::string_view token);

WordWithProb parseWordWithProb(std::string_view token);

// One entry per token, tokens being the maximal runs of non-white-space characters.
std::vector<WordWithProb> parseWordsWithProbs(std::string_view text);

ProbList parseProbList(std::string_view text);

// The entity-with-probability operations of WordWithProb; the bare entity is the word.
struct WordWithProbOps {
  using Entity = WordWithProb;
  using BareEntity = std::string;
  Probability getProbability(const WordWithProb& entry) const { return entry.probability; }
  double getProbabilityValue(const WordWithProb& entry) const { return entry.probability.value(); }
  const std::string& getBareEntity(const WordWithProb& entry) const { return entry.word; }
  // 1.0 when the word is exactly the label, else 0.0.
  double matchScore(const std::string& label, const WordWithProb& entry) const {
    return label == entry.word ? 1.0 : 0.0;
  }
};

inline constexpr WordWithProbOps kWordWithProbOps{};

// The words of the entries with a probability of at least 0.5, in order.
std::vector<std::string> likelyWords(const std::vector<WordWithProb>& entries);

// −(A + B): A sums ln p of the first entry of every expected label (ln 0 when it has none),
// B sums ln(1 − p) of every entry whose word is not expected. 0, positive or +infinity.
double multiLabelLogLoss(const std::vector<std::string>& expected, const ProbList& output);

}  // namespace vantu
