#include "support/parallel_sort.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace vantu::support {
namespace {

// Distinct elements, many with an equal first part, ordered by both parts: the one
// sorted list, whatever the threads and however the sample falls.
struct Element {
  int group;
  std::uint32_t id;
  friend bool operator==(const Element&, const Element&) = default;
};
bool less(const Element& a, const Element& b) { return a.group != b.group ? a.group < b.group : a.id < b.id; }

TEST(ParallelSort, GivesTheSortedListWhateverTheThreads) {
  std::mt19937 random(5);
  for (const std::size_t n : {std::size_t{0}, std::size_t{1000}, std::size_t{70000}, std::size_t{300001}}) {
    std::vector<Element> elements;
    for (std::uint32_t i = 0; i < n; ++i) elements.push_back(Element{static_cast<int>(random() % 50), i});
    std::shuffle(elements.begin(), elements.end(), random);
    std::vector<Element> expected = elements;
    std::sort(expected.begin(), expected.end(), less);
    for (const unsigned threads : {1u, 3u, 8u}) {
      std::vector<Element> sorted = elements;
      OrderedTasks tasks(threads);
      parallelSort(sorted, less, tasks);
      EXPECT_EQ(sorted, expected) << n << " elements, " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace vantu::support
