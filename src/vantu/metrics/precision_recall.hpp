#pragma once

// The matching toolkit of the F-measure family and of MAP and NMI. The comparison, test or
// weight an operation needs is passed as an argument and always called with the element of
// the first (expected) list first; elements are told apart by their position, so equal
// values at different positions are different elements.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/assignment.hpp"
#include "vantu/metrics/numeric_helpers.hpp"
#include "vantu/metrics/probability.hpp"

namespace vantu {

// The obtained elements that find an equal expected element, both lists in order of
// position, in one forward pass. For each obtained x the front y of the remaining expected
// elements is tried: equal(y, x) matches and consumes y; otherwise stop(y, x) (y lies after
// x) ends the search for x and keeps y; otherwise y is dropped for good.
template <typename Equal, typename Stop, typename E, typename O>
std::size_t orderedMatchCount(Equal&& equal, Stop&& stop, const std::vector<E>& expected,
                              const std::vector<O>& obtained) {
  std::size_t count = 0;
  std::size_t front = 0;  // the remaining expected elements are expected[front..]
  for (const O& x : obtained) {
    while (front < expected.size()) {
      const E& y = expected[front];
      if (equal(y, x)) {
        ++count;
        ++front;
        break;
      }
      if (stop(y, x)) break;
      ++front;
    }
  }
  return count;
}

// The size of a maximum one-to-one matching of `first` with `second` under
// compatible(a, b), which is called once for every pair, `first` in the outer loop.
template <typename Compatible, typename A, typename B>
std::size_t maxMatchingSize(Compatible&& compatible, const std::vector<A>& first,
                            const std::vector<B>& second) {
  std::vector<std::vector<std::size_t>> compatibleColumns(first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (std::size_t j = 0; j < second.size(); ++j) {
      if (compatible(first[i], second[j])) compatibleColumns[i].push_back(j);
    }
  }
  return support::maxMatchingSize(first.size(), second.size(), compatibleColumns);
}

// The optimal assignment of the rows `first` to the columns `second` with the cost of
// cell (i, j) = 1.0 - weight(first i, second j); weight is called once per cell, row by
// row. The pairs are 1-based (position in first, position in second).
template <typename Weight, typename A, typename B>
support::Assignment optimalAssignment(Weight&& weight, const std::vector<A>& first,
                                      const std::vector<B>& second) {
  const std::size_t columns = second.size();
  std::vector<double> cells(first.size() * columns, 0.0);
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (std::size_t j = 0; j < columns; ++j) cells[i * columns + j] = 1.0 - weight(first[i], second[j]);
  }
  return support::solveAssignment(cells, first.size(), columns);
}

// The greatest total weight of a one-to-one pairing, computed as the number of pairs
// minus the total cost of the optimal assignment.
template <typename Weight, typename A, typename B>
double bestMatchingWeight(Weight&& weight, const std::vector<A>& first,
                          const std::vector<B>& second) {
  const support::Assignment assignment = optimalAssignment(weight, first, second);
  return static_cast<double>(assignment.pairs.size()) - assignment.totalCost;
}

// The number of elements the two lists have in common, an element counted as often as
// both lists hold it: the size of the greatest one-to-one pairing of equal elements.
// Sorts both lists.
template <typename T>
std::size_t multisetIntersectionSize(std::vector<T>& first, std::vector<T>& second) {
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  std::size_t common = 0;
  for (auto a = first.begin(), b = second.begin(); a != first.end() && b != second.end();) {
    if (*a < *b) {
      ++a;
    } else if (*b < *a) {
      ++b;
    } else {
      ++common;
      ++a;
      ++b;
    }
  }
  return common;
}

// The per-item value of the probabilistic F-measures.
struct ProbabilisticMatchCounts {
  // Per obtained entity: its match score with the expected entity it was paired with, or
  // 0.0 when it was not paired.
  std::vector<double> matchScores;
  // Per obtained entity: its stored probability, not validated.
  std::vector<double> probabilities;
  // The sum over the pairs of match score times the obtained entity's probability.
  double weightedMatchScore = 0.0;
  // The number of expected entities, duplicates counted.
  std::size_t expectedCount = 0;
  friend bool operator==(const ProbabilisticMatchCounts&, const ProbabilisticMatchCounts&) = default;
};

// Pairs the expected bare entities one to one with the obtained entities by the optimal
// assignment weighted by matchScore.
template <EntityWithProbability Ops>
ProbabilisticMatchCounts probabilisticMatchCounts(
    const Ops& ops, const std::vector<typename Ops::BareEntity>& expected,
    const std::vector<typename Ops::Entity>& obtained) {
  const auto score = [&ops](const auto& bare, const auto& entity) -> double {
    return ops.matchScore(bare, entity);
  };
  const support::Assignment assignment = optimalAssignment(score, expected, obtained);

  std::vector<std::size_t> rowOfColumn(obtained.size(), 0);  // 1-based row, 0: unpaired
  for (const auto& [row, column] : assignment.pairs) rowOfColumn[column - 1] = row;

  ProbabilisticMatchCounts counts;
  counts.matchScores.reserve(obtained.size());
  counts.probabilities.reserve(obtained.size());
  for (std::size_t j = 0; j < obtained.size(); ++j) {
    const std::size_t row = rowOfColumn[j];
    counts.matchScores.push_back(row == 0 ? 0.0 : score(expected[row - 1], obtained[j]));
  }
  for (const auto& entity : obtained) counts.probabilities.push_back(ops.getProbabilityValue(entity));
  for (const auto& [row, column] : assignment.pairs) {
    counts.weightedMatchScore += counts.matchScores[column - 1] * counts.probabilities[column - 1];
  }
  counts.expectedCount = expected.size();
  return counts;
}

// The F-beta score (1 + b²)·P·R / (b²·P + R) of a precision P and a recall R, evaluated
// as ((b² + 1)·P)·(R / d); 0.0 when d = b²·P + R is exactly zero.
inline double fBetaOfPrecisionAndRecall(double beta, double precision, double recall) {
  const double betaSquared = beta * beta;
  const double denominator = betaSquared * precision + recall;
  const double scaledPrecision = (betaSquared + 1.0) * precision;
  if (denominator == 0.0) return scaledPrecision * 0.0;
  return scaledPrecision * (recall / denominator);
}

// The F-beta score of precision P = ratioOrOne(precision numerator, obtained count) and
// recall R = ratioOrOne(recall numerator, expected count). Numerators are whole numbers or
// doubles, counts whole numbers (machine or unbounded integers).
template <typename RecallNumerator, typename PrecisionNumerator, typename ExpectedCount,
          typename ObtainedCount>
double fBetaFromCountsGeneric(double beta, const RecallNumerator& recallNumerator,
                              const PrecisionNumerator& precisionNumerator,
                              const ExpectedCount& expectedCount,
                              const ObtainedCount& obtainedCount) {
  return fBetaOfPrecisionAndRecall(beta, ratioOrOne(precisionNumerator, obtainedCount),
                                   ratioOrOne(recallNumerator, expectedCount));
}

// The F-beta score of (matched, expected count, obtained count): 1.0 when nothing was
// expected and nothing obtained.
template <typename Matched, typename ExpectedCount, typename ObtainedCount>
double fBetaFromCounts(double beta, const Matched& matched, const ExpectedCount& expectedCount,
                       const ObtainedCount& obtainedCount) {
  return fBetaFromCountsGeneric(beta, matched, matched, expectedCount, obtainedCount);
}

// The average precision of a ranked list (best first) against the expected items (a list:
// duplicates count in the divisor). Repeated obtained items are dropped before ranking. An
// empty expected list gives NaN.
template <typename Equal, typename T>
double averagePrecision(Equal&& equal, const std::vector<T>& expected,
                        const std::vector<T>& obtained) {
  std::vector<const T*> ranked;
  for (const T& item : obtained) {
    bool repeated = false;
    for (const T* kept : ranked) {
      if (equal(*kept, item)) {
        repeated = true;
        break;
      }
    }
    if (!repeated) ranked.push_back(&item);
  }

  std::int64_t hits = 0;
  double sum = 0.0;
  for (std::size_t rank = 1; rank <= ranked.size(); ++rank) {
    bool isExpected = false;
    for (const T& wanted : expected) {
      if (equal(wanted, *ranked[rank - 1])) {
        isExpected = true;
        break;
      }
    }
    if (isExpected) {
      ++hits;
      sum += static_cast<double>(hits) / static_cast<double>(rank);
    }
  }
  return sum / static_cast<double>(expected.size());
}

struct LabelPairHash {
  std::size_t operator()(const std::pair<std::string, std::string>& labels) const;
};

// How often each (expected label, obtained label) pair occurs; every count positive.
using JointLabelCounts =
    std::unordered_map<std::pair<std::string, std::string>, std::int64_t, LabelPairHash>;

// The mutual information of the two labelings in bits, normalised by the mean of their
// entropies: (I + I) / (H_expected + H_obtained). Two constant labelings (and an empty
// table) give NaN.
double normalizedMutualInformation(const JointLabelCounts& joint);

}  // namespace vantu
