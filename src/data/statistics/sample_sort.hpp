#pragma once

// The in-place sort of rank-correlation samples: an introspective sort (median-of-three
// partitioning of ranges of 18 or more, a 4-ary heap sort below the depth limit, one
// final insertion pass) with fixed networks for 2, 3 and 4 samples.
//
// Under a total order every sort gives the same result. A NaN value makes the sample
// order answer "greater" both ways between samples of one rank, and then the exact steps
// below decide where those samples end; the tie counts of the test depend on it. Every
// loop is bounded by positions, never by the comparison, so the sort ends, stays inside
// its range and leaves a permutation whatever the comparison answers.
//
// A comparison takes two samples and answers an Ordering.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <span>
#include <utility>

#include "data/statistics/rank_pairs.hpp"

namespace vantu {

namespace detail {

template <typename Sample, typename Compare>
bool isGreater(Compare& compare, const Sample& x, const Sample& y) {
  return compare(x, y) == Ordering::Greater;
}

template <typename Sample, typename Compare>
bool isLess(Compare& compare, const Sample& x, const Sample& y) {
  return compare(x, y) == Ordering::Less;
}

}  // namespace detail

// The 2-element step: the samples change places when the first compares greater.
template <typename Sample, typename Compare>
void sort2(Compare compare, std::span<Sample> samples, std::size_t i, std::size_t j) {
  if (detail::isGreater(compare, samples[i], samples[j])) std::swap(samples[i], samples[j]);
}

// Orders the samples at three distinct positions i, j, k with two or three comparisons,
// writing only the positions that change. The last question of a descending start is
// whether the third is less than the second, not whether the second is greater.
template <typename Sample, typename Compare>
void sort3(Compare compare, std::span<Sample> samples, std::size_t i, std::size_t j, std::size_t k) {
  const Sample a0 = samples[i];
  const Sample a1 = samples[j];
  const Sample a2 = samples[k];
  if (!detail::isGreater(compare, a0, a1)) {
    if (!detail::isGreater(compare, a1, a2)) return;
    if (detail::isGreater(compare, a0, a2)) {
      samples[i] = a2;
      samples[j] = a0;
      samples[k] = a1;
    } else {
      samples[j] = a2;
      samples[k] = a1;
    }
  } else if (!detail::isGreater(compare, a0, a2)) {
    samples[i] = a1;
    samples[j] = a0;
  } else if (detail::isLess(compare, a2, a1)) {
    samples[i] = a2;
    samples[k] = a0;
  } else {
    samples[i] = a1;
    samples[j] = a2;
    samples[k] = a0;
  }
}

// Orders the samples at four distinct positions with four or five questions "is x
// greater than y": the first three are put in order (two or three questions), then the
// fourth goes in by a question against the middle one and one against the first or the
// last. Samples that compare equal keep their order.
template <typename Sample, typename Compare>
void sort4(Compare compare, std::span<Sample> samples, std::size_t i, std::size_t j, std::size_t k,
           std::size_t l) {
  auto greater = [&](const Sample& x, const Sample& y) { return detail::isGreater(compare, x, y); };
  const Sample a0 = samples[i];
  const Sample a1 = samples[j];
  const Sample a2 = samples[k];
  const Sample a3 = samples[l];
  std::array<const Sample*, 3> three = {&a0, &a1, &a2};
  if (greater(a0, a1)) {
    if (!greater(a0, a2)) {
      three = {&a1, &a0, &a2};
    } else if (greater(a1, a2)) {
      three = {&a2, &a1, &a0};
    } else {
      three = {&a1, &a2, &a0};
    }
  } else if (greater(a1, a2)) {
    if (greater(a0, a2)) {
      three = {&a2, &a0, &a1};
    } else {
      three = {&a0, &a2, &a1};
    }
  }
  const auto [first, middle, last] = three;
  std::array<const Sample*, 4> order;
  if (greater(*middle, a3)) {
    if (greater(*first, a3)) {
      order = {&a3, first, middle, last};
    } else {
      order = {first, &a3, middle, last};
    }
  } else if (greater(*last, a3)) {
    order = {first, middle, &a3, last};
  } else {
    order = {first, middle, last, &a3};
  }
  samples[i] = *order[0];
  samples[j] = *order[1];
  samples[k] = *order[2];
  samples[l] = *order[3];
}

namespace detail {

inline constexpr std::size_t smallestPartitionedRange = 18;

// The heap of the heap phase: node q is position base + q; its children are the nodes
// 4q + 1 to 4q + 4 that exist.
template <typename Sample, typename Compare>
class FourAryHeap {
 public:
  FourAryHeap(Compare& compare, std::span<Sample> samples, std::size_t base)
      : compare_(compare), samples_(samples), base_(base) {}

  // Puts `sample` at node `node` of a heap of `size` nodes, moving greater children up
  // while it compares less than the greatest of them.
  void siftDown(Sample sample, std::size_t node, std::size_t size) {
    for (;;) {
      const std::size_t firstChild = 4 * node + 1;
      if (firstChild >= size) break;
      const std::size_t child = greatestChild(firstChild, std::min(firstChild + 3, size - 1));
      if (!isLess(compare_, sample, at(child))) break;
      at(node) = at(child);
      node = child;
    }
    at(node) = sample;
  }

 private:
  Sample& at(std::size_t node) { return samples_[base_ + node]; }

  // Goes through the children in order, keeping a later one when the one kept so far
  // compares less than it.
  std::size_t greatestChild(std::size_t first, std::size_t last) {
    std::size_t greatest = first;
    for (std::size_t child = first + 1; child <= last; ++child) {
      if (isLess(compare_, at(greatest), at(child))) greatest = child;
    }
    return greatest;
  }

  Compare& compare_;
  std::span<Sample> samples_;
  std::size_t base_;
};

// Partitions [lo, hi) around `pivot`, alternating an upward and a downward scan, and
// returns the first position of the upper part.
template <typename Sample, typename Compare>
std::size_t partitionAround(Compare& compare, std::span<Sample> samples, std::size_t lo, std::size_t hi,
                            const Sample& pivot) {
  for (;;) {
    for (;;) {
      if (lo >= hi) return lo;
      if (!isLess(compare, samples[lo], pivot)) break;
      ++lo;
    }
    --hi;
    for (;;) {
      if (lo >= hi) return lo;
      if (!isLess(compare, pivot, samples[hi])) break;
      --hi;
    }
    std::swap(samples[lo], samples[hi]);
    ++lo;
  }
}

template <typename Sample, typename Compare>
void partitionPhase(Compare& compare, std::span<Sample> samples, std::size_t l, std::size_t u, int depth);

template <typename Sample, typename Compare>
void insertionPhase(Compare& compare, std::span<Sample> samples);

}  // namespace detail

// The heap phase on [l, u): a heap sort over a 4-ary heap whose last five samples are
// finished by an exchange and the 4-element sort; ranges of up to four samples go
// through the fixed networks alone.
template <typename Sample, typename Compare>
void sampleHeapSort(Compare compare, std::span<Sample> samples, std::size_t l, std::size_t u) {
  const std::size_t m = u - l;
  if (m < 2) return;
  if (m == 2) return sort2(compare, samples, l, l + 1);
  if (m == 3) return sort3(compare, samples, l, l + 1, l + 2);
  if (m == 4) return sort4(compare, samples, l, l + 1, l + 2, l + 3);
  detail::FourAryHeap<Sample, Compare> heap(compare, samples, l);
  for (std::size_t k = (m - 1) / 4 + 1; k-- > 0;) heap.siftDown(samples[l + k], k, m);
  for (std::size_t t = u - 1; t >= l + 5; --t) {
    const Sample sample = samples[t];
    samples[t] = samples[l];
    heap.siftDown(sample, 0, t - l);
  }
  std::swap(samples[l], samples[l + 4]);
  sort4(compare, samples, l, l + 1, l + 2, l + 3);
}

// Sorts all samples in place: the networks for up to four samples; otherwise the
// partition phase down to the depth limit 2 floor(log2 n), then one insertion pass.
template <typename Sample, typename Compare>
void introSortSamples(Compare compare, std::span<Sample> samples) {
  const std::size_t n = samples.size();
  if (n < 2) return;
  if (n == 2) return sort2(compare, samples, 0, 1);
  if (n == 3) return sort3(compare, samples, 0, 1, 2);
  if (n == 4) return sort4(compare, samples, 0, 1, 2, 3);
  const int depthLimit = 2 * (std::bit_width(n) - 1);
  detail::partitionPhase(compare, samples, 0, n, depthLimit);
  detail::insertionPhase(compare, samples);
}

// The sample sort under the sample order (rank, then value or length).
template <typename Value>
void sortSamples(std::span<RankPair<Value>> samples) {
  introSortSamples([](const RankPair<Value>& a, const RankPair<Value>& b) { return comparePair(a, b); },
                   samples);
}

namespace detail {

template <typename Sample, typename Compare>
void partitionPhase(Compare& compare, std::span<Sample> samples, std::size_t l, std::size_t u, int depth) {
  if (depth == 0) return sampleHeapSort(compare, samples, l, u);
  if (u - l < smallestPartitionedRange) return;
  // Under a total order the median of the three goes to l, the smallest to the middle
  // and the largest to u - 1.
  sort3(compare, samples, (l + u) / 2, l, u - 1);
  const Sample pivot = samples[l];
  const std::size_t mid = partitionAround(compare, samples, l + 1, u, pivot);
  std::swap(samples[l], samples[mid - 1]);
  partitionPhase(compare, samples, mid, u, depth - 1);
  partitionPhase(compare, samples, l, mid - 1, depth - 1);
}

// A sample moves down only past samples it compares less than, so it never passes one
// of its own rank with a NaN value.
template <typename Sample, typename Compare>
void insertionPhase(Compare& compare, std::span<Sample> samples) {
  sort4(compare, samples, 0, 1, 2, 3);
  for (std::size_t i = 4; i < samples.size(); ++i) {
    const Sample sample = samples[i];
    std::size_t j = i;
    for (; j > 0 && isLess(compare, sample, samples[j - 1]); --j) samples[j] = samples[j - 1];
    samples[j] = sample;
  }
}

}  // namespace detail

}  // namespace vantu
