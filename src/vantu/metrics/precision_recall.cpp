/*
 * Computes normalised mutual information from a table of label-pair counts, and hashes the pairs
 * that key that table. One pass over the table gathers both marginals and the total; a second
 * needs them complete to sum the information terms, and the entropies of the marginals then scale
 * the result.
 */
#include "vantu/metrics/precision_recall.hpp"

#include <cmath>
#include <functional>

namespace vantu {
namespace {

using Marginal = std::unordered_map<std::string, std::int64_t>;

std::vector<std::int64_t> countsOf(const Marginal& marginal) {
  std::vector<std::int64_t> counts;
  counts.reserve(marginal.size());
  for (const auto& [label, count] : marginal) counts.push_back(count);
  return counts;
}

}  // namespace

std::size_t LabelPairHash::operator()(const std::pair<std::string, std::string>& labels) const {
  const std::size_t first = std::hash<std::string>{}(labels.first);
  const std::size_t second = std::hash<std::string>{}(labels.second);
  // Shifting the first hash into the mix makes the order of the labels matter and keeps two equal
  // labels from cancelling to zero, as a bare XOR would.
  return first ^ (second + 0x9e3779b97f4a7c15ull + (first << 6) + (first >> 2));
}

double normalizedMutualInformation(const JointLabelCounts& joint) {
  Marginal expectedMarginal;
  Marginal obtainedMarginal;
  std::int64_t n = 0;
  for (const auto& [labels, count] : joint) {
    expectedMarginal[labels.first] += count;
    obtainedMarginal[labels.second] += count;
    n += count;
  }

  const double total = static_cast<double>(n);
  double mutualInformation = 0.0;
  for (const auto& [labels, count] : joint) {
    const double c = static_cast<double>(count);
    const double a = static_cast<double>(expectedMarginal.at(labels.first));
    const double b = static_cast<double>(obtainedMarginal.at(labels.second));
    // A zero count would make this 0 times minus infinity, a NaN, hence the need for positive
    // counts. With (a, a) and (b, b) once each, both terms are 0.5 · log2(2) = 0.5, and the result
    // is (1 + 1) / (1 + 1) = 1.
    mutualInformation += (c / total) * (std::log((total / a) * (c / b)) / lnTwo);
  }

  const double expectedEntropy = entropyOfCounts(n, countsOf(expectedMarginal));
  const double obtainedEntropy = entropyOfCounts(n, countsOf(obtainedMarginal));
  return (mutualInformation + mutualInformation) / (expectedEntropy + obtainedEntropy);
}

}  // namespace vantu
