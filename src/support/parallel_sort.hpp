#pragma once

// Sorting a large list on every thread of a run, for an order under which no two
// elements are equal: the sorted list is then the only one, whatever the threads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/ordered_tasks.hpp"

namespace vantu::support {

// Sorts `elements` by `less`, a strict total order on them (no two equal). On one
// thread, or for a short list, std::sort on this thread; otherwise a sample sort: every
// element goes to the bucket between the two splitters (chosen from a regular sample)
// that enclose it, the buckets are sorted on the threads and lie one after the other.
template <typename T, typename Less>
void parallelSort(std::vector<T>& elements, Less less, OrderedTasks& tasks);

// ---- template definitions ----

template <typename T, typename Less>
void parallelSort(std::vector<T>& elements, Less less, OrderedTasks& tasks) {
  constexpr std::size_t kShortList = std::size_t{1} << 16;
  constexpr std::size_t kSamplesPerBucket = 16;
  const std::size_t n = elements.size();
  if (tasks.threadCount() == 1 || n < kShortList) {
    std::sort(elements.begin(), elements.end(), less);
    return;
  }
  const std::size_t buckets = std::size_t{8} * tasks.threadCount();
  const std::size_t chunks = tasks.threadCount();

  // Splitters: every kSamplesPerBucket-th of a regular sample, sorted.
  std::vector<T> sample;
  const std::size_t step = std::max<std::size_t>(1, n / (buckets * kSamplesPerBucket));
  for (std::size_t i = 0; i < buckets * kSamplesPerBucket; ++i) sample.push_back(elements[(i * step) % n]);
  std::sort(sample.begin(), sample.end(), less);
  std::vector<T> splitters;
  for (std::size_t b = 1; b < buckets; ++b) splitters.push_back(sample[b * kSamplesPerBucket]);

  // The bucket of every element, and how many each chunk of the list gives each bucket.
  std::vector<std::uint32_t> bucketOf(n);
  std::vector<std::size_t> counts(chunks * buckets, 0);
  const auto chunkBegin = [&](std::size_t c) { return n * c / chunks; };
  tasks.run(chunks, [&](std::size_t c) {
    for (std::size_t i = chunkBegin(c); i < chunkBegin(c + 1); ++i) {
      const auto bucket = static_cast<std::uint32_t>(
          std::upper_bound(splitters.begin(), splitters.end(), elements[i], less) - splitters.begin());
      bucketOf[i] = bucket;
      ++counts[c * buckets + bucket];
    }
  });

  // Each chunk's first place in each bucket: the buckets one after the other, a bucket's
  // elements chunk by chunk.
  std::vector<std::size_t> places(chunks * buckets);
  std::vector<std::size_t> bucketBegin(buckets + 1);
  std::size_t place = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    bucketBegin[b] = place;
    for (std::size_t c = 0; c < chunks; ++c) {
      places[c * buckets + b] = place;
      place += counts[c * buckets + b];
    }
  }
  bucketBegin[buckets] = n;

  std::vector<T> sorted(n);
  tasks.run(chunks, [&](std::size_t c) {
    std::size_t* const next = &places[c * buckets];
    for (std::size_t i = chunkBegin(c); i < chunkBegin(c + 1); ++i) sorted[next[bucketOf[i]]++] = elements[i];
  });
  tasks.run(buckets, [&](std::size_t b) {
    std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(bucketBegin[b]),
              sorted.begin() + static_cast<std::ptrdiff_t>(bucketBegin[b + 1]), less);
  });
  elements.swap(sorted);
}

}  // namespace vantu::support
