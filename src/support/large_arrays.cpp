#include "support/large_arrays.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace vantu::support {

namespace {

bool mappedOnItsOwn(std::size_t bytes) { return bytes >= kHugePageSize; }
std::size_t wholeHugePages(std::size_t bytes) { return (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize; }

void* mapped(std::size_t size) {
  void* const memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return memory;
}

// A mapping one huge page larger than asked, cut down to the aligned part.
void* mappedOnHugePages(std::size_t size) {
  const auto start = reinterpret_cast<std::uintptr_t>(mapped(size + kHugePageSize));
  const std::uintptr_t aligned = (start + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  const std::uintptr_t end = start + size + kHugePageSize;
  if (aligned > start) munmap(reinterpret_cast<void*>(start), aligned - start);
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* const memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(memory, size, MADV_HUGEPAGE);  // advice only: without it the memory is ordinary pages
#endif
  return memory;
}

}  // namespace

void LargeArrayFree::operator()(void* memory) const {
  if (memory == nullptr) return;
  if (mappedOnItsOwn(bytes)) {
    munmap(memory, wholeHugePages(bytes));
  } else {
    std::free(memory);
  }
}

void* largeArrayBytes(std::size_t bytes, Pages pages) {
  if (mappedOnItsOwn(bytes)) {
    const std::size_t size = wholeHugePages(bytes);
    return pages == Pages::Huge ? mappedOnHugePages(size) : mapped(size);
  }
  void* const memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace vantu::support
