#pragma once

// Arrays of millions of small elements, left uninitialised so that memory holds only the
// pages written, and mapped on their own when large, so that their memory goes back to
// the system as soon as they are freed: a stage that fills one array while it frees
// another holds about one of them at a time.

#include <cstddef>
#include <memory>
#include <type_traits>

namespace vantu::support {

// Gives back what largeArrayBytes gave.
struct LargeArrayFree {
  std::size_t bytes = 0;
  void operator()(void* memory) const;
};

template <typename T>
using LargeArray = std::unique_ptr<T[], LargeArrayFree>;

// `bytes` bytes, left as they are: from 2 MiB on mapped on their own, smaller ones from
// the heap.
void* largeArrayBytes(std::size_t bytes);

// `count` elements, not initialised (not even by a default member initialiser).
template <typename T>
LargeArray<T> largeArray(std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  const std::size_t bytes = count * sizeof(T);
  return LargeArray<T>(static_cast<T*>(largeArrayBytes(bytes)), LargeArrayFree{bytes});
}

}  // namespace vantu::support
