#include "support/block_vector.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace vantu::support {
namespace {

TEST(BlockVector, GrowsAcrossBlocksSortsInPlaceAndDrainsInOrder) {
  BlockVector<std::uint64_t> numbers;
  std::vector<std::uint64_t> expected;
  const std::size_t count = 3 * BlockVector<std::uint64_t>::kBlockSize + 5;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t number = (i * 2654435761u) % 1000003;
    numbers.push_back(number);
    expected.push_back(number);
  }
  ASSERT_EQ(numbers.size(), count);
  EXPECT_TRUE(std::equal(numbers.begin(), numbers.end(), expected.begin(), expected.end()));
  const std::uint64_t* first = &numbers[0];
  std::sort(numbers.begin(), numbers.end(), std::greater<>());
  std::sort(expected.begin(), expected.end(), std::greater<>());
  EXPECT_EQ(&numbers[0], first);  // sorted where it lies
  EXPECT_EQ(numbers.end() - numbers.begin(), static_cast<std::ptrdiff_t>(count));
  std::vector<std::uint64_t> drained;
  numbers.drain([&](std::uint64_t number) { drained.push_back(number); });
  EXPECT_EQ(drained, expected);
  EXPECT_TRUE(numbers.empty());
  numbers.push_back(7);
  EXPECT_EQ(numbers[0], 7u);
}

}  // namespace
}  // namespace vantu::support
