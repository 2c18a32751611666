#pragma once

// Sums over the tie runs of an ordered sequence: the maximal runs of neighbours that a
// tie test calls equal. They are the tie terms of a rank correlation with ties.

#include <cstddef>
#include <iterator>

namespace vantu {

// An exact count of items, pairs or tie terms. The largest term, n(n-1)(2n+5), stays
// below 2^127 for every n below 2^41, far beyond any sequence held in memory.
using ExactCount = __int128;

// Over the runs of t elements: t(t-1)/2, t(t-1)(2t+5) and t(t-1)(t-2), summed. A run of
// one element adds nothing to any of them.
struct TieRunSums {
  ExactCount pairs = 0;
  ExactCount varianceTerm = 0;
  ExactCount tripleTerm = 0;
};

namespace detail {

// Calls addRun(t) for every maximal run of t neighbours that pass `tied` (element i
// first, element i + 1 second), in order; the test is asked n - 1 times. Any sequence
// with a size and indexing will do.
template <typename Sequence, typename Tied, typename AddRun>
void forEachTieRun(const Sequence& sequence, Tied tied, AddRun addRun) {
  const std::size_t n = std::size(sequence);
  if (n == 0) return;
  ExactCount run = 1;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (tied(sequence[i], sequence[i + 1])) {
      ++run;
    } else {
      addRun(run);
      run = 1;
    }
  }
  addRun(run);
}

}  // namespace detail

// The number of tied pairs: t(t-1)/2 summed over the runs. Tied elements that are not
// neighbours are counted in separate runs; the caller orders the sequence first.
template <typename Sequence, typename Tied>
ExactCount tieRunPairCount(Tied tied, const Sequence& sequence) {
  ExactCount pairs = 0;
  detail::forEachTieRun(sequence, tied, [&](ExactCount t) { pairs += t * (t - 1) / 2; });
  return pairs;
}

// All three sums in one walk.
template <typename Sequence, typename Tied>
TieRunSums tieRunSums(Tied tied, const Sequence& sequence) {
  TieRunSums sums;
  detail::forEachTieRun(sequence, tied, [&](ExactCount t) {
    sums.pairs += t * (t - 1) / 2;
    sums.varianceTerm += t * (t - 1) * (2 * t + 5);
    sums.tripleTerm += t * (t - 1) * (t - 2);
  });
  return sums;
}

}  // namespace vantu
