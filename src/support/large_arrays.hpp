#pragma once

// Arrays of millions of small elements, left uninitialised so that memory holds only the
// pages written, whose memory goes back to the system as soon as they are freed, even
// where the heap keeps their addresses: a stage that fills one array while it frees
// another holds about one of them at a time.

#include <cstddef>
#include <memory>
#include <type_traits>

namespace vantu::support {

// Gives back what largeArrayBytes gave, its whole pages to the system first.
struct LargeArrayFree {
  std::size_t bytes = 0;
  void operator()(void* memory) const;
};

template <typename T>
using LargeArray = std::unique_ptr<T[], LargeArrayFree>;

// `bytes` bytes from the heap, left as they are.
void* largeArrayBytes(std::size_t bytes);

// Gives the whole pages within the bytes back to the system, which reads them as zeros
// from then on: for a part of an array that is done with while the rest is in use.
void dropPagesWithin(const void* begin, std::size_t bytes);

// `count` elements, not initialised (not even by a default member initialiser).
template <typename T>
LargeArray<T> largeArray(std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  const std::size_t bytes = count * sizeof(T);
  return LargeArray<T>(static_cast<T*>(largeArrayBytes(bytes)), LargeArrayFree{bytes});
}

}  // namespace vantu::support
