#include "support/large_arrays.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <unistd.h>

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

// Only the pages wholly within the bytes read as zeros afterwards; every byte of the pages
// they share with the rest of the array is kept, whether they start and end on a page or
// within one.
TEST(LargeArrays, DroppingBytesGivesBackOnlyTheirWholePages) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  struct Range {
    std::size_t from;  // in pages, then bytes past it
    std::size_t past;
    std::size_t pages;
    std::size_t bytes;
  };
  const Range ranges[] = {{2, 0, 3, 0}, {2, 100, 3, 0}, {2, 100, 3, 200}, {2, 1, 0, page - 2}, {5, 0, 0, 10}};
  for (const Range& range : ranges) {
    const std::size_t size = 16 * page;
    LargeArray<unsigned char> array = largeArray<unsigned char>(size + page);
    // The array from its first whole page on, so that the pages of the test are its own.
    const auto start = reinterpret_cast<std::uintptr_t>(array.get());
    unsigned char* const bytes = array.get() + ((start + page - 1) / page * page - start);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0xA5;
    const std::size_t begin = range.from * page + range.past;
    const std::size_t end = begin + range.pages * page + range.bytes;
    dropPagesWithin(bytes + begin, end - begin);
    const std::size_t firstDropped = (begin + page - 1) / page * page;
    const std::size_t pastDropped = std::max(firstDropped, end / page * page);
    for (std::size_t i = 0; i < size; ++i) {
      const bool dropped = i >= firstDropped && i < pastDropped;
      ASSERT_EQ(bytes[i], dropped ? 0 : 0xA5) << "byte " << i << " of range " << begin << ".." << end;
    }
  }
}

}  // namespace
}  // namespace vantu::support
