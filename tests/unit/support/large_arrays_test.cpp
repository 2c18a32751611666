#include "support/large_arrays.hpp"

#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

namespace vantu::support {
namespace {

struct Element {
  std::uint64_t value = 0;  // left unset by largeArray
  std::uint32_t check = 0;
};

// Either side of the size from which an array is mapped on its own: every element can be
// written and read back, and the array is given back the way it came.
TEST(LargeArrays, ArraysOnTheHeapAndMappedHoldEveryElement) {
  const std::size_t mappedFrom = (std::size_t{2} << 20) / sizeof(Element);
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, mappedFrom - 1, mappedFrom, 3 * mappedFrom + 7}) {
    LargeArray<Element> array = largeArray<Element>(count);
    ASSERT_NE(array.get(), nullptr) << count;
    for (std::size_t i = 0; i < count; ++i) array[i] = Element{i * 3, static_cast<std::uint32_t>(i)};
    bool intact = true;
    for (std::size_t i = 0; i < count; ++i) intact = intact && array[i].value == i * 3 && array[i].check == i;
    EXPECT_TRUE(intact) << count;
  }
}

}  // namespace
}  // namespace vantu::support
