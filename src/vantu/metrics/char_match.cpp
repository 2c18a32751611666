/*
 * Derives CharMatch counts from three edit distances among input, expected text and output, so no
 * edits are aligned one by one. The counts of several items can be summed before the F-measure is
 * taken from them.
 */
#include "vantu/metrics/char_match.hpp"

#include <algorithm>

#include "support/levenshtein.hpp"
#include "vantu/metrics/precision_recall.hpp"

namespace vantu {

CharMatchCounts charMatchItemCounts(std::string_view input, std::string_view expected,
                                    std::string_view output) {
  const auto distance = [](std::string_view a, std::string_view b) {
    return static_cast<std::int64_t>(support::levenshteinCodePoints(a, b));
  };
  const std::int64_t expectedEdits = distance(input, expected);
  const std::int64_t outputEdits = distance(input, output);
  const std::int64_t missing = distance(output, expected);
  // An edit common to both texts counts in both distances from the input but not between the
  // texts: with 3, 2 and 1, (3 + 2 − 1) / 2 = 2 are correct.
  const std::int64_t shared = expectedEdits + outputEdits - missing;
  // Halving rounds down; below 0 the two roundings agree after the floor at 0.
  const std::int64_t correct = std::min(expectedEdits, std::max<std::int64_t>(0, shared / 2));
  return CharMatchCounts{correct, expectedEdits, outputEdits};
}

CharMatchCounts addCharMatchCounts(const CharMatchCounts& a, const CharMatchCounts& b) {
  return CharMatchCounts{a.correct + b.correct, a.expected + b.expected, a.output + b.output};
}

double charMatchFMeasure(const CharMatchCounts& counts) {
  return fBetaFromCounts(0.5, counts.correct, counts.expected, counts.output);
}

}  // namespace vantu
