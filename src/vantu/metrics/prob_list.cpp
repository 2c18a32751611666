/*
 * Reads white-space separated tokens into words with probabilities, then picks the likely words or
 * scores the list against expected labels. Parsing does not reject a malformed probability: the
 * token falls back to a whole word with probability 1.0, which the threshold and the loss then
 * treat as full confidence.
 */
#include "vantu/metrics/prob_list.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "support/utf8.hpp"
#include "vantu/metrics/number_readers.hpp"

namespace vantu {

namespace {

constexpr char kProbabilitySeparator = ':';
constexpr char kDecimalPoint = '.';

// The probability written after the colon: a number with a decimal point, nothing after
// it, within [0, 1].
std::optional<double> writtenProbability(std::string_view text) {
  // "cat:1" therefore stays one word, while "cat:1.0" splits into "cat" and 1.0.
  if (text.find(kDecimalPoint) == std::string_view::npos) return std::nullopt;
  const ReadResult<double> number = readWholeNumber(text);
  const double* value = std::get_if<double>(&number);
  // The negated range test also turns away NaN, for which both comparisons are false.
  if (value == nullptr || !(*value >= 0.0 && *value <= 1.0)) return std::nullopt;
  return *value;
}

}  // namespace

std::pair<std::string, Probability> splitWordAndProb(std::string_view token) {
  const std::size_t colon = token.rfind(kProbabilitySeparator);
  if (colon != std::string_view::npos && colon > 0) {
    if (const std::optional<double> p = writtenProbability(token.substr(colon + 1))) {
      // The range was checked already, so mkProbability cannot throw here. "a:b:0.7" yields the
      // word "a:b".
      return {std::string(token.substr(0, colon)), mkProbability(*p)};
    }
  }
  return {std::string(token), mkProbability(1.0)};
}

WordWithProb parseWordWithProb(std::string_view token) {
  auto [word, probability] = splitWordAndProb(token);
  return WordWithProb{std::move(word), probability};
}

std::vector<WordWithProb> parseWordsWithProbs(std::string_view text) {
  std::vector<WordWithProb> entries;
  for (std::string_view token : support::splitWords(text)) entries.push_back(parseWordWithProb(token));
  return entries;
}

ProbList parseProbList(std::string_view text) { return ProbList{parseWordsWithProbs(text)}; }

std::vector<std::string> likelyWords(const std::vector<WordWithProb>& entries) {
  static const Probability threshold = mkProbability(0.5);
  std::vector<std::string> words;
  for (const WordWithProb& entry : entries) {
    if (entry.probability >= threshold) words.push_back(entry.word);
  }
  return words;
}

// For expected "a" and output "a:0.5 b:0.5" the sums are ln 0.5 each, giving a loss of about
// 1.386. Both sums are at most zero, so infinities add up without producing NaN.
double multiLabelLogLoss(const std::vector<std::string>& expected, const ProbList& output) {
  static const double logOfZero = std::log(0.0);
  const std::vector<WordWithProb>& entries = output.items;
  double expectedTerms = 0.0;
  for (const std::string& label : expected) {
    const auto first = std::find_if(entries.begin(), entries.end(),
                                    [&](const WordWithProb& entry) { return entry.word == label; });
    expectedTerms += first == entries.end() ? logOfZero : std::log(first->probability.value());
  }
  double unexpectedTerms = 0.0;
  for (const WordWithProb& entry : entries) {
    // Later duplicates of an expected word add nothing, whereas an unexpected word counts at each
    // occurrence; one with probability 1.0 makes the loss infinite.
    if (std::find(expected.begin(), expected.end(), entry.word) == expected.end()) {
      unexpectedTerms += std::log(1.0 - entry.probability.value());
    }
  }
  return -(expectedTerms + unexpectedTerms);
}

}  // namespace vantu
