#include "support/fast_remainder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vantu::support {
namespace {

TEST(FastRemainder, EqualsTheRemainderOfTheDivision) {
  const std::vector<std::uint32_t> divisors{1,     2,     3,     7,          15,
                                             16,    1000,  65535, 65536,      0x80000001,
                                             UINT32_MAX - 1, UINT32_MAX};
  std::vector<std::uint32_t> numbers{0, 1, 2, 14, 15, 16, 0x7FFFFFFFu, 0x80000000u, UINT32_MAX - 1, UINT32_MAX};
  std::mt19937 random(5);
  for (int i = 0; i < 10000; ++i) numbers.push_back(static_cast<std::uint32_t>(random()));
  for (const std::uint32_t divisor : divisors) {
    const FastRemainder remainder(divisor);
    for (const std::uint32_t number : numbers) {
      ASSERT_EQ(remainder.remainder(number), number % divisor) << number << " % " << divisor;
      ASSERT_EQ(remainder.remainder(number - number % divisor), 0u) << number << " % " << divisor;
    }
  }
}

}  // namespace
}  // namespace vantu::support
