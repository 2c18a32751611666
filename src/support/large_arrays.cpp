#include "support/large_arrays.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace vantu::support {

namespace {

// The heap keeps its own records in the first and last bytes of a freed block: these
// many are left alone at either end.
constexpr std::uintptr_t kHeapRecords = 64;

// The whole pages of the block, past the heap's records, dropped: they read as zeros
// when the heap hands them out again. A block mapped on its own goes back whole anyway.
void dropWholePages(void* memory, std::size_t bytes) {
  if (bytes > 2 * kHeapRecords) dropPagesWithin(static_cast<char*>(memory) + kHeapRecords, bytes - 2 * kHeapRecords);
}

}  // namespace

void dropPagesWithin(const void* begin, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void LargeArrayFree::operator()(void* memory) const {
  if (memory == nullptr) return;
  dropWholePages(memory, bytes);
  std::free(memory);
}

void* largeArrayBytes(std::size_t bytes) {
  void* const memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace vantu::support
