#pragma once

// Sorting a large list, or the elements of several, on every thread of a run, for an
// order under which no two elements are equal: the sorted list is then the only one,
// whatever the threads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/ordered_tasks.hpp"

namespace vantu::support {

// Sorts `elements` by `less`, a strict total order on them (no two equal). On one
// thread, or for a short list, std::sort on this thread; otherwise sampleSortInto over
// one chunk of the list per thread.
template <typename T, typename Less>
void parallelSort(std::vector<T>& elements, Less less, OrderedTasks& tasks);

// Sorts the elements of `parts` parts by `less`, a strict total order on them, into
// `out`, which has room for all of them: a sample sort. Every element goes to the bucket
// between the two splitters (chosen from a regular sample) that enclose it; the buckets
// lie one after the other and are sorted on the threads. partSize(p) is the size of
// part p and partAt(p, i) its element i, read while the buckets are chosen; then
// takePart(p, place) calls place(element) for every element of part p in order, on a
// thread of its own, and may let the part's elements go as they are placed.
template <typename T, typename Less, typename PartSize, typename PartAt, typename TakePart>
void sampleSortInto(T* out, std::size_t parts, PartSize partSize, PartAt partAt, TakePart takePart, Less less,
                    OrderedTasks& tasks);

// ---- template definitions ----

template <typename T, typename Less>
void parallelSort(std::vector<T>& elements, Less less, OrderedTasks& tasks) {
  constexpr std::size_t kShortList = std::size_t{1} << 16;
  const std::size_t n = elements.size();
  if (tasks.threadCount() == 1 || n < kShortList) {
    std::sort(elements.begin(), elements.end(), less);
    return;
  }
  const std::size_t chunks = tasks.threadCount();
  const auto chunkBegin = [&](std::size_t c) { return n * c / chunks; };
  std::vector<T> sorted(n);
  sampleSortInto(
      sorted.data(), chunks, [&](std::size_t c) { return chunkBegin(c + 1) - chunkBegin(c); },
      [&](std::size_t c, std::size_t i) { return elements[chunkBegin(c) + i]; },
      [&](std::size_t c, const auto& place) {
        for (std::size_t i = chunkBegin(c); i < chunkBegin(c + 1); ++i) place(elements[i]);
      },
      less, tasks);
  elements.swap(sorted);
}

template <typename T, typename Less, typename PartSize, typename PartAt, typename TakePart>
void sampleSortInto(T* out, std::size_t parts, PartSize partSize, PartAt partAt, TakePart takePart, Less less,
                    OrderedTasks& tasks) {
  // Fewer elements than this are sorted in one bucket.
  constexpr std::size_t kShortList = std::size_t{1} << 16;
  constexpr std::size_t kBucketsPerThread = 8;
  constexpr std::size_t kMostBuckets = 4096;  // bucket numbers fit in 16 bits
  constexpr std::size_t kSamplesPerBucket = 16;
  std::size_t n = 0;
  for (std::size_t p = 0; p < parts; ++p) n += partSize(p);
  const std::size_t buckets = tasks.threadCount() == 1 || n < kShortList
                                  ? 1
                                  : std::min(kMostBuckets, kBucketsPerThread * tasks.threadCount());

  // Splitters: rows of a regular sample of every part, sorted, every kSamplesPerBucket-th
  // of them.
  std::vector<T> sample;
  const std::size_t step = std::max<std::size_t>(1, n / (buckets * kSamplesPerBucket));
  for (std::size_t p = 0; p < parts; ++p) {
    for (std::size_t i = 0; i < partSize(p); i += step) sample.push_back(partAt(p, i));
  }
  std::sort(sample.begin(), sample.end(), less);
  std::vector<T> splitters;
  for (std::size_t b = 1; b < buckets; ++b) splitters.push_back(sample[sample.size() * b / buckets]);

  // The bucket of every element, and how many each part gives each bucket.
  std::vector<std::vector<std::uint16_t>> bucketOf(parts);
  std::vector<std::vector<std::size_t>> places(parts, std::vector<std::size_t>(buckets, 0));
  tasks.run(parts, [&](std::size_t p) {
    bucketOf[p].reserve(partSize(p));
    for (std::size_t i = 0; i < partSize(p); ++i) {
      const auto bucket = static_cast<std::uint16_t>(
          std::upper_bound(splitters.begin(), splitters.end(), partAt(p, i), less) - splitters.begin());
      bucketOf[p].push_back(bucket);
      ++places[p][bucket];
    }
  });

  // Each part's first place in each bucket: the buckets one after the other, a bucket's
  // elements part by part.
  std::vector<std::size_t> bucketBegin(buckets + 1);
  std::size_t place = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    bucketBegin[b] = place;
    for (std::size_t p = 0; p < parts; ++p) place += std::exchange(places[p][b], place);
  }
  bucketBegin[buckets] = n;

  tasks.run(parts, [&](std::size_t p) {
    std::size_t i = 0;
    std::size_t* const next = places[p].data();
    const std::uint16_t* const bucket = bucketOf[p].data();
    takePart(p, [&](const T& element) { out[next[bucket[i++]]++] = element; });
    bucketOf[p] = {};
  });
  tasks.run(buckets, [&](std::size_t b) { std::sort(out + bucketBegin[b], out + bucketBegin[b + 1], less); });
}

}  // namespace vantu::support
