#include "support/large_arrays.hpp"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace vantu::support {

namespace {

constexpr std::size_t kMappedFrom = 2 << 20;

bool mappedOnItsOwn(std::size_t bytes) { return bytes >= kMappedFrom; }

}  // namespace

void LargeArrayFree::operator()(void* memory) const {
  if (memory == nullptr) return;
  if (mappedOnItsOwn(bytes)) {
    munmap(memory, bytes);
  } else {
    std::free(memory);
  }
}

void* largeArrayBytes(std::size_t bytes) {
  if (mappedOnItsOwn(bytes)) {
    void* const memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return memory;
  }
  void* const memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace vantu::support
