#pragma once

// A stable natural merge sort that asks its comparison only whether one element is
// greater than another. The list is cut from the front into ascending runs and strictly
// descending runs (which are reversed), and neighbouring runs are merged pairwise from
// the front until one is left; a merge takes the right element only when the left one
// is greater. So elements that are not greater than one another keep their order, and
// where the comparison is no order (a NaN answering "greater" both ways) these steps
// alone decide where the elements end.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vantu {

namespace detail {

// The start of every run of `elements`, reversing the descending ones, and then the end.
template <typename T, typename Greater>
std::vector<std::size_t> cutIntoRuns(std::vector<T>& elements, Greater& greater) {
  std::vector<std::size_t> bounds;
  const std::size_t n = elements.size();
  std::size_t start = 0;
  while (start < n) {
    bounds.push_back(start);
    std::size_t end = start + 1;
    if (end < n) {
      const bool descending = greater(elements[start], elements[end]);
      ++end;
      while (end < n && greater(elements[end - 1], elements[end]) == descending) ++end;
      if (descending) std::reverse(elements.begin() + start, elements.begin() + end);
    }
    start = end;
  }
  bounds.push_back(n);
  return bounds;
}

template <typename T, typename Greater>
void mergeRuns(const std::vector<T>& from, std::size_t left, std::size_t middle, std::size_t right,
               std::vector<T>& to, Greater& greater) {
  std::size_t i = left;
  std::size_t j = middle;
  std::size_t out = left;
  while (i < middle && j < right) to[out++] = greater(from[i], from[j]) ? from[j++] : from[i++];
  while (i < middle) to[out++] = from[i++];
  while (j < right) to[out++] = from[j++];
}

}  // namespace detail

template <typename T, typename Greater>
void naturalMergeSort(std::vector<T>& elements, Greater greater) {
  std::vector<std::size_t> bounds = detail::cutIntoRuns(elements, greater);
  if (bounds.size() <= 2) return;
  std::vector<T> merged(elements.size());
  while (bounds.size() > 2) {
    std::vector<std::size_t> mergedBounds;
    std::size_t run = 0;
    for (; run + 2 < bounds.size(); run += 2) {
      mergedBounds.push_back(bounds[run]);
      detail::mergeRuns(elements, bounds[run], bounds[run + 1], bounds[run + 2], merged, greater);
    }
    if (run + 1 < bounds.size()) {
      // An odd last run goes on unchanged.
      mergedBounds.push_back(bounds[run]);
      std::copy(elements.begin() + bounds[run], elements.end(), merged.begin() + bounds[run]);
    }
    mergedBounds.push_back(elements.size());
    elements.swap(merged);
    bounds = std::move(mergedBounds);
  }
}

}  // namespace vantu
