#pragma once

// Kendall's tau-b between the items' ranks and a number that a feature records for each
// item (the field's value or its length), tested two-sided in the normal approximation
// with the tie-corrected variance of Kendall's score S. Pairs are counted in O(n log n):
// a sort by (rank, value), a merge pass by value that counts the discordant pairs, and
// scans of the tie runs; no two items are compared as a pair.

#include <cstdint>
#include <span>

#include "data/statistics/rank_pairs.hpp"
#include "data/statistics/tie_runs.hpp"

namespace vantu {

// The counts of the (rank, value) pairs of one feature, exact. "Runs" are maximal runs
// of t equal ranks, of t equal (rank, value) pairs or of t equal values, as the pairs
// stand when sorted by rank or by value; equality is IEEE equality.
struct KendallSums {
  ExactCount discordantPairs = 0;      // smaller rank with strictly greater value
  ExactCount rankTiedPairs = 0;        // t(t-1)/2 over the rank runs
  ExactCount jointTiedPairs = 0;       // t(t-1)/2 over the runs of equal pairs
  ExactCount rankTieVarianceTerm = 0;  // t(t-1)(2t+5) over the rank runs
  ExactCount rankTieTripleTerm = 0;    // t(t-1)(t-2) over the rank runs
  ExactCount valueTiedPairs = 0;       // t(t-1)/2 over the value runs
  ExactCount valueTieVarianceTerm = 0;
  ExactCount valueTieTripleTerm = 0;
  ExactCount pairCount = 0;  // n

  friend bool operator==(const KendallSums&, const KendallSums&) = default;
};

// Counts the pairs (n >= 2), leaving them in the order of the merge pass by value.
// The pairs are first sorted by the sample sort under the sample order. The merge pass
// swaps a slice of two unless the first value is <= the second, and in a merge lets the
// upper element go first only when its value is strictly less; so a NaN value counts
// as one discordant pair against its neighbour in a slice of two, and in a merge a NaN
// on either side lets the lower element go first.
KendallSums countRankPairs(std::span<RankValuePair> pairs);
KendallSums countRankPairs(std::span<RankLengthPair> pairs);

// z = S / sqrt(variance), S = concordant - discordant pairs, the variance of S corrected
// for the rank and value ties. Every product is exact; each integer becomes the nearest
// double once. NaN for n = 2 (its tie-triple term is 0/0) and wherever the variance is
// 0 or negative by rounding.
double kendallZ(const KendallSums& sums);

// The whole test of the ranks against the values (or lengths), paired position by
// position up to the shorter list: NaN for fewer than two pairs.
double kendallDirectValueStats(std::span<const double> ranks, std::span<const double> values);
double kendallLengthZ(std::span<const double> ranks, std::span<const std::int64_t> lengths);

// The two-sided p-value 2 Phi(-|z|), as h + h with h = erfc(|z| / sqrt 2) / 2: 1.0 for
// z = 0, 0.0 for an infinite z or where erfc underflows, NaN for a NaN z.
double twoSidedNormalP(double z);

}  // namespace vantu
