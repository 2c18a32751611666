/*
 * Gathers the integer counts from which BLEU and GLEU scores are formed, for one tokenised output
 * against its references. Both entry points refuse an empty reference list, then count n-grams of
 * orders 1 to 4 in ordered maps. They differ in how references combine: the BLEU side weighs all
 * references for each n-gram, while the GLEU side rates each reference by itself and keeps one
 * pair. The map keys are views into the token sequences, so a sequence must outlive and not change
 * under its maps.
 */
#include "vantu/bleu.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace vantu {
namespace {

// bleuItemCounts puts the lengths at fixed indices 4 to 8, straight after one match count per
// order, so a change here needs a change there.
constexpr std::size_t kMaxOrder = 4;

using NGram = std::span<const std::string>;

// Spans have no ordering of their own. Comparing the tokens by content makes equal n-grams at
// different positions share one key.
struct NGramLess {
  bool operator()(NGram a, NGram b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }
};

using NGramCounts = std::map<NGram, std::int64_t, NGramLess>;

// Five tokens hold 4 bigrams. The length is compared first because the unsigned subtraction would
// wrap for a sequence shorter than the order.
std::int64_t nGramTotal(std::size_t length, std::size_t order) {
  return length >= order ? static_cast<std::int64_t>(length - order + 1) : 0;
}

NGramCounts countNGrams(const TokenSequence& tokens, std::size_t order) {
  NGramCounts counts;
  const NGram all(tokens);
  // Written as a sum so that a sequence shorter than the order gives no round; size minus order
  // would wrap.
  for (std::size_t start = 0; start + order <= tokens.size(); ++start) {
    ++counts[all.subspan(start, order)];
  }
  return counts;
}

std::int64_t countOf(const NGramCounts& counts, NGram nGram) {
  const auto found = counts.find(nGram);
  return found == counts.end() ? 0 : found->second;
}

// Counting each reference once up front spares a recount for every n-gram of the output.
std::vector<NGramCounts> countEachReference(std::span<const TokenSequence> references,
                                            std::size_t order) {
  std::vector<NGramCounts> result;
  result.reserve(references.size());
  for (const TokenSequence& reference : references) result.push_back(countNGrams(reference, order));
  return result;
}

// Must run before closestReferenceLength and gleuItemCounts take the front of the list, which is
// undefined for an empty span.
void requireReferences(std::span<const TokenSequence> references) {
  if (references.empty()) throw std::invalid_argument("n-gram statistics need at least one reference");
}

// The least positive min(k, count in r) over the references r, or 0 when no reference
// holds the n-gram.
std::int64_t clippedContribution(NGram nGram, std::int64_t outputCount,
                                 const std::vector<NGramCounts>& referenceCounts) {
  std::int64_t bound = 0;
  for (const NGramCounts& counts : referenceCounts) {
    const std::int64_t v = std::min(outputCount, countOf(counts, nGram));
    // A bound of 0 means that no reference has held the n-gram yet. With 3 in the output and 0, 2
    // and 1 in the references, the 0 is skipped, 2 is taken and 1 replaces it.
    if (v > 0 && (bound == 0 || v < bound)) bound = v;
  }
  return bound;
}

std::int64_t bleuClippedMatches(std::span<const TokenSequence> references,
                                const TokenSequence& output, std::size_t order) {
  const std::vector<NGramCounts> referenceCounts = countEachReference(references, order);
  std::int64_t matches = 0;
  for (const auto& [nGram, count] : countNGrams(output, order)) {
    matches += clippedContribution(nGram, count, referenceCounts);
  }
  return matches;
}

std::int64_t closestReferenceLength(std::span<const TokenSequence> references,
                                    std::int64_t outputLength) {
  // Whether length b is a strictly better choice than a.
  const auto better = [outputLength](std::int64_t a, std::int64_t b) {
    const std::int64_t distanceA = std::llabs(a - outputLength);
    const std::int64_t distanceB = std::llabs(b - outputLength);
    // On equal distance the shorter length wins: for an output of 5 tokens, references of 4 and 6
    // give 4 in either order.
    return distanceB < distanceA || (distanceB == distanceA && b < a);
  };
  std::int64_t best = static_cast<std::int64_t>(references.front().size());
  for (const TokenSequence& reference : references.subspan(1)) {
    const auto length = static_cast<std::int64_t>(reference.size());
    if (better(best, length)) best = length;
  }
  return best;
}

// Clipped matches of one order against a single reference.
std::int64_t singleReferenceMatches(const NGramCounts& outputCounts,
                                    const NGramCounts& referenceCounts) {
  std::int64_t matches = 0;
  for (const auto& [nGram, count] : outputCounts) {
    matches += std::min(count, countOf(referenceCounts, nGram));
  }
  return matches;
}

double gleuRatio(const GleuItemCounts& pair) {
  // The total is zero only when output and reference are both empty, which counts as a full match
  // and avoids dividing by zero.
  if (pair[1] == 0) return 1.0;
  return static_cast<double>(pair[0]) / static_cast<double>(pair[1]);
}

}  // namespace

BleuItemCounts bleuItemCounts(std::span<const TokenSequence> references,
                              const TokenSequence& output) {
  requireReferences(references);
  BleuItemCounts counts{};
  for (std::size_t order = 1; order <= kMaxOrder; ++order) {
    counts[order - 1] = bleuClippedMatches(references, output, order);
  }
  const auto c = static_cast<std::int64_t>(output.size());
  counts[4] = closestReferenceLength(references, c);
  counts[5] = c;
  // The lengths from here on are the output's n-gram totals for orders 2 to 4, index 5 serving as
  // that for order 1. The signed subtraction may go below zero and is clamped: 2 tokens give 1, 0,
  // 0.
  counts[6] = std::max<std::int64_t>(0, c - 1);
  counts[7] = std::max<std::int64_t>(0, c - 2);
  counts[8] = std::max<std::int64_t>(0, c - 3);
  return counts;
}

GleuItemCounts gleuItemCounts(std::span<const TokenSequence> references,
                              const TokenSequence& output) {
  requireReferences(references);
  std::array<NGramCounts, kMaxOrder> outputCounts;
  std::int64_t outputTotal = 0;
  for (std::size_t order = 1; order <= kMaxOrder; ++order) {
    outputCounts[order - 1] = countNGrams(output, order);
    outputTotal += nGramTotal(output.size(), order);
  }

  // Dividing by the larger total yields the lower of precision and recall over all orders
  // together. An output of 4 tokens has 4+3+2+1 = 10 n-grams and a reference of 3 has 6, so the
  // matches are set against 10.
  const auto pairOf = [&](const TokenSequence& reference) {
    std::int64_t matches = 0;
    std::int64_t referenceTotal = 0;
    for (std::size_t order = 1; order <= kMaxOrder; ++order) {
      matches += singleReferenceMatches(outputCounts[order - 1], countNGrams(reference, order));
      referenceTotal += nGramTotal(reference.size(), order);
    }
    return GleuItemCounts{matches, std::max(referenceTotal, outputTotal)};
  };

  GleuItemCounts current = pairOf(references.front());
  for (const TokenSequence& reference : references.subspan(1)) {
    const GleuItemCounts candidate = pairOf(reference);
    // A tie goes to the later reference, which shows in the result: after 1 of 2, an equal 2 of 4
    // replaces the pair.
    if (gleuRatio(current) <= gleuRatio(candidate)) current = candidate;
  }
  return current;
}

}  // namespace vantu
