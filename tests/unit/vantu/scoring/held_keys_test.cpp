#include "vantu/scoring/held_keys.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/statistics/natural_merge_sort.hpp"

namespace vantu {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The (key, place) pairs in the order of the natural merge sort of the keys in place order.
std::vector<std::pair<double, std::uint64_t>> mergeSorted(std::vector<std::pair<double, std::uint64_t>> held,
                                                          ScoreSort sort) {
  naturalMergeSort(held, [sort](const auto& a, const auto& b) {
    const Ordering order =
        sort == ScoreSort::Ascending ? compareNumbers(a.first, b.first) : compareNumbers(b.first, a.first);
    return order == Ordering::Greater;
  });
  return held;
}

// Keys held narrow throughout, widened part way, and wide from the first: each sorted as
// the natural merge sort sorts them, with the same key bits and places.
TEST(HeldKeys, SortStablyInEveryWidth) {
  const double tricky[] = {0.0,  -0.0, 1.0,  -1.0, kInf, -kInf, 1e308, -1e308, 5e-324, -5e-324,
                           3.25, 3.25, 0.0,  -0.0, 1e15, 1e15 + 1, 2.0,  kInf,  -kInf, 1.0};
  std::vector<std::vector<double>> keySets = {std::vector<double>(std::begin(tricky), std::end(tricky))};
  for (const double key : {kNaN, -kNaN}) {
    keySets.push_back(keySets[0]);
    keySets.back()[7] = key;
    keySets.back()[13] = kNaN;
  }
  std::vector<double> many;  // enough for the radix passes, with runs of equal keys
  for (int i = 0; i < 3000; ++i) many.push_back(static_cast<double>((i * 7919) % 613) - 300.0 + tricky[i % 20]);
  keySets.push_back(many);

  for (const std::vector<double>& keys : keySets) {
    std::vector<std::pair<double, std::uint64_t>> held;
    for (std::size_t i = 0; i < keys.size(); ++i) held.emplace_back(keys[i], 5 * i + (i % 3));
    for (const ScoreSort sort : {ScoreSort::Ascending, ScoreSort::Descending}) {
      const auto expected = mergeSorted(held, sort);
      for (const std::uint64_t narrowPlaces : {HeldKeys::kNarrowPlaces, std::uint64_t{40}, std::uint64_t{0}}) {
        HeldKeys sorted(narrowPlaces);
        for (const auto& [key, place] : held) sorted.push(key, place);
        EXPECT_EQ(sorted.wide(), narrowPlaces <= held.back().second);
        sorted.sort(sort);
        ASSERT_EQ(sorted.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(sorted[i].key), std::bit_cast<std::uint64_t>(expected[i].first))
              << i << " of " << keys.size() << ", narrow below " << narrowPlaces;
          ASSERT_EQ(sorted[i].place, expected[i].second) << i << " of " << keys.size();
        }
      }
    }
  }
}

// Enough keys for the sort to spread over threads, whose order must be the one of a single
// thread: keys that share their high bytes (so that the parts go several bytes deep),
// runs of equal keys, one key throughout, and keys of every magnitude and sign.
TEST(HeldKeys, SortedOnSeveralThreadsAsOnOne) {
  constexpr std::size_t kCount = 300000;
  std::vector<std::vector<double>> keySets(3);
  std::uint64_t state = 88172645463325252ULL;
  const auto nextRandom = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (std::size_t i = 0; i < kCount; ++i) {
    keySets[0].push_back(100.0 + static_cast<double>(nextRandom() % 5000) / 1024.0);
    keySets[1].push_back(0.5);
    double key = std::bit_cast<double>(nextRandom());
    keySets[2].push_back(std::isnan(key) ? -0.0 : key);
  }
  for (const std::vector<double>& keys : keySets) {
    for (const ScoreSort sort : {ScoreSort::Ascending, ScoreSort::Descending}) {
      HeldKeys alone;
      HeldKeys spread;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        alone.push(keys[i], 3 * i);
        spread.push(keys[i], 3 * i);
      }
      alone.sort(sort, 1);
      spread.sort(sort, 5);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(spread[i].key), std::bit_cast<std::uint64_t>(alone[i].key)) << i;
        ASSERT_EQ(spread[i].place, alone[i].place) << i;
      }
      for (std::size_t i = 1; i < keys.size(); ++i) {
        const bool inOrder = sort == ScoreSort::Ascending ? alone[i - 1].key <= alone[i].key : alone[i - 1].key >= alone[i].key;
        ASSERT_TRUE(inOrder && (alone[i - 1].key != alone[i].key || alone[i - 1].place < alone[i].place)) << i;
      }
    }
  }
}

TEST(HeldKeys, PlacesBeyond32BitsKeptWhole) {
  HeldKeys keys;
  const std::uint64_t places[] = {0, HeldKeys::kNarrowPlaces - 1, HeldKeys::kNarrowPlaces, std::uint64_t{1} << 40,
                                  std::numeric_limits<std::uint64_t>::max()};
  for (const std::uint64_t place : places) keys.push(1.0, place);
  EXPECT_TRUE(keys.wide());
  keys.sort(ScoreSort::Descending);
  for (std::size_t i = 0; i < std::size(places); ++i) EXPECT_EQ(keys[i].place, places[i]);
}

}  // namespace
}  // namespace vantu
