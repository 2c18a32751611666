#pragma once

// Arrays of millions of small elements, left uninitialised so that memory holds only
// the pages written. A table read in random order asks for huge pages: one address
// translation then covers 2 MiB of it instead of 4 KiB, so that a fetch into the table
// does not miss the translation as well as the cache.

#include <cstddef>
#include <memory>
#include <type_traits>

namespace vantu::support {

inline constexpr std::size_t kHugePageSize = 2 << 20;

enum class Pages { Ordinary, Huge };

// Gives back what largeArrayBytes gave.
struct LargeArrayFree {
  std::size_t bytes = 0;
  void operator()(void* memory) const;
};

template <typename T>
using LargeArray = std::unique_ptr<T[], LargeArrayFree>;

// `bytes` bytes, left as they are. From a huge page on they are mapped on their own, so
// that they go back to the system when freed (with Pages::Huge aligned to a huge page and
// asked to be backed by huge pages, which the system may refuse); smaller ones come from
// the heap.
void* largeArrayBytes(std::size_t bytes, Pages pages);

// `count` elements, not initialised (not even by a default member initialiser).
template <typename T>
LargeArray<T> largeArray(std::size_t count, Pages pages) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  const std::size_t bytes = count * sizeof(T);
  return LargeArray<T>(static_cast<T*>(largeArrayBytes(bytes, pages)), LargeArrayFree{bytes});
}

}  // namespace vantu::support
