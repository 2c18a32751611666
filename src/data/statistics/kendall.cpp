/*
 * Computes Kendall's z from two parallel lists by counting rather than comparing items two by two.
 * The lists are zipped into pairs and sorted, the tie runs and inversions are counted into a
 * KendallSums, and kendallZ reduces those integers to one double. The counting reorders the pairs
 * in place, so each scan has to run while the order it relies on still stands.
 */
#include "data/statistics/kendall.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "data/statistics/sample_sort.hpp"

namespace vantu {
namespace {

// Sorts the inclusive slice [l, u] by value and adds its inversions to `discordant`.
// The two halves share their middle element: [l, mid] is sorted first, then [mid, u];
// after that [l, mid) and [mid, u] are sorted runs, and merging them counts the rest.
template <typename Value>
class DiscordantPairCounter {
 public:
  // The lower run of a merge holds at most (n - 1) / 2 elements, so this one buffer, allocated
  // once, is large enough for each merge.
  explicit DiscordantPairCounter(std::span<RankPair<Value>> pairs)
      : pairs_(pairs), lowerRun_(pairs.size() / 2 + 1) {}

  ExactCount count() {
    // The guard also keeps size() - 1 from wrapping on an empty span.
    if (pairs_.size() >= 2) sortAndCount(0, pairs_.size() - 1);
    return discordant_;
  }

 private:
  void sortAndCount(std::size_t l, std::size_t u) {
    if (l == u) return;
    if (u == l + 1) {
      if (!(pairs_[l].value <= pairs_[u].value)) {
        std::swap(pairs_[l], pairs_[u]);
        ++discordant_;
      }
      return;
    }
    // The first sort leaves the largest element of [l, mid] at mid, and the second carries it into
    // the upper run. Values 3, 1, 2 become 1, 3, 2 and then 1, 2, 3 with one swap each; the merge
    // adds nothing, so the total is the 2 inversions of the input.
    const std::size_t mid = (l + u) / 2;
    sortAndCount(l, mid);
    sortAndCount(mid, u);
    merge(l, mid, u);
  }

  void merge(std::size_t l, std::size_t mid, std::size_t u) {
    const std::size_t lowerCount = mid - l;
    // Copying the lower run alone is enough: out trails upper by the number of lower elements
    // still waiting, so a write cannot overwrite an upper element that is yet to be read.
    std::copy(pairs_.begin() + l, pairs_.begin() + mid, lowerRun_.begin());
    std::size_t lower = 0;
    std::size_t upper = mid;
    std::size_t out = l;
    while (lower < lowerCount) {
      if (pairs_[upper].value < lowerRun_[lower].value) {
        pairs_[out++] = pairs_[upper++];
        // The upper element passes each lower element still waiting, and each is one inversion.
        // With lower run 2, 5 and upper element 1, this adds 2.
        discordant_ += lowerCount - lower;
        // Without this exit the next comparison would read beyond the slice.
        if (upper > u) break;
      } else {
        pairs_[out++] = lowerRun_[lower++];
      }
    }
    // The rest of the upper run is in place already.
    std::copy(lowerRun_.begin() + lower, lowerRun_.begin() + lowerCount, pairs_.begin() + out);
  }

  std::span<RankPair<Value>> pairs_;
  std::vector<RankPair<Value>> lowerRun_;
  ExactCount discordant_ = 0;
};

template <typename Value>
KendallSums countPairs(std::span<RankPair<Value>> pairs) {
  KendallSums sums;
  sums.pairCount = pairs.size();
  sortSamples(pairs);
  using Pair = RankPair<Value>;
  const TieRunSums rankRuns = tieRunSums([](const Pair& a, const Pair& b) { return sameFirst(a, b); }, pairs);
  sums.rankTiedPairs = rankRuns.pairs;
  sums.rankTieVarianceTerm = rankRuns.varianceTerm;
  sums.rankTieTripleTerm = rankRuns.tripleTerm;
  sums.jointTiedPairs = tieRunPairCount([](const Pair& a, const Pair& b) { return samePair(a, b); }, pairs);
  // The rank and joint runs above need the (rank, value) order, which this pass destroys; the
  // value runs below need the value order it leaves. The three steps cannot trade places.
  sums.discordantPairs = DiscordantPairCounter<Value>(pairs).count();
  const TieRunSums valueRuns =
      tieRunSums([](const Pair& a, const Pair& b) { return sameSecond(a, b); }, pairs);
  sums.valueTiedPairs = valueRuns.pairs;
  sums.valueTieVarianceTerm = valueRuns.varianceTerm;
  sums.valueTieTripleTerm = valueRuns.tripleTerm;
  return sums;
}

template <typename Value>
double kendallZOf(std::span<const double> ranks, std::span<const Value> values) {
  const std::size_t n = std::min(ranks.size(), values.size());
  if (n <= 1) return std::numeric_limits<double>::quiet_NaN();
  std::vector<RankPair<Value>> pairs(n);
  for (std::size_t i = 0; i < n; ++i) pairs[i] = {ranks[i], values[i]};
  return kendallZ(countPairs(std::span<RankPair<Value>>(pairs)));
}

// static_cast rounds a 128-bit integer to the nearest double.
double nearest(ExactCount count) { return static_cast<double>(count); }

}  // namespace

KendallSums countRankPairs(std::span<RankValuePair> pairs) { return countPairs(pairs); }
KendallSums countRankPairs(std::span<RankLengthPair> pairs) { return countPairs(pairs); }

double kendallZ(const KendallSums& sums) {
  const ExactCount n = sums.pairCount;
  const ExactCount totalPairs = (n * (n - 1)) >> 1;
  // A pair tied in both rank and value is subtracted twice, so the joint ties are added back once.
  // For (1, 1), (1, 1), (2, 3) this gives 3 - 0 - 1 - 1 + 1 = 2.
  const ExactCount concordant =
      (((totalPairs - sums.discordantPairs) - sums.rankTiedPairs) - sums.valueTiedPairs) +
      sums.jointTiedPairs;
  const ExactCount score = concordant - sums.discordantPairs;
  const ExactCount untiedVariance =
      ((n * (n - 1)) * (2 * n + 5) - sums.rankTieVarianceTerm) - sums.valueTieVarianceTerm;
  const double rankTiedPairs = nearest(sums.rankTiedPairs);
  const double pairTieTerm =
      ((rankTiedPairs + rankTiedPairs) * nearest(sums.valueTiedPairs)) / nearest(n * (n - 1));
  const double tripleTieTerm = (nearest(sums.rankTieTripleTerm) * nearest(sums.valueTieTripleTerm)) /
                               nearest(9 * n * (n - 1) * (n - 2));
  // For three untied items in perfect agreement the score is 3 and the variance 66 / 18, about
  // 3.67, so z is about 1.57.
  const double variance = ((nearest(untiedVariance) / 18.0) + pairTieTerm) + tripleTieTerm;
  return nearest(score) / std::sqrt(variance);
}

double kendallDirectValueStats(std::span<const double> ranks, std::span<const double> values) {
  return kendallZOf(ranks, values);
}

double kendallLengthZ(std::span<const double> ranks, std::span<const std::int64_t> lengths) {
  return kendallZOf(ranks, lengths);
}

double twoSidedNormalP(double z) {
  // Taking the tail from erfc directly, not as 1 minus a value near 1, keeps very small p-values
  // from being lost to cancellation.
  const double half = std::erfc(std::fabs(z) / 1.4142135623730951) / 2.0;
  return half + half;
}

}  // namespace vantu
