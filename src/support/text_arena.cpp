#include "support/text_arena.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "support/fatal.hpp"

namespace vantu::support {

TextArena::TextArena(std::size_t chunkSize)
    : chunkSize_(chunkSize), spanBits_(std::countr_zero(chunkSize)), spanMask_(chunkSize - 1) {
  if (!std::has_single_bit(chunkSize)) fatal("an arena's chunk size is not a power of two");
}

std::string_view TextArena::keep(std::string_view text) {
  if (text.empty()) return {};
  char* const start = room(text.size()).bytes;
  std::memcpy(start, text.data(), text.size());
  return {start, text.size()};
}

void TextArena::moveToChunkWithRoom(std::size_t size) {
  while (current_ < chunks_.size() && chunks_[current_].size - used_ < size) {
    ++current_;
    used_ = 0;
  }
  if (current_ == chunks_.size()) {
    // A room larger than a chunk gets a chunk of its own, a whole number of chunk sizes.
    chunks_.push_back(newChunk((std::max(size, std::size_t{1}) + chunkSize_ - 1) / chunkSize_ * chunkSize_));
    chunks_.back().firstSpan = spans_.size();
    for (std::size_t offset = 0; offset < chunks_.back().size; offset += chunkSize_) {
      spans_.push_back(chunks_.back().bytes.get() + offset);
    }
    used_ = 0;
  }
}

void TextArena::prefetch(std::uint64_t place) const {
  const char* const bytes = at(place);
  constexpr std::size_t kCacheLine = 64;
  __builtin_prefetch(bytes);
  if ((place & spanMask_) + kCacheLine < chunkSize_) __builtin_prefetch(bytes + kCacheLine);
}

void TextArena::FreeBytes::operator()(char* bytes) const { std::free(bytes); }

// `size` bytes (a whole number of chunk sizes); with chunks of kChunkSize aligned to it (a
// huge page) and asked to be backed by huge pages.
TextArena::Chunk TextArena::newChunk(std::size_t size) const {
  const bool huge = chunkSize_ % kChunkSize == 0;
  char* const bytes = static_cast<char*>(huge ? std::aligned_alloc(kChunkSize, size) : std::malloc(size));
  if (bytes == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  if (huge) madvise(bytes, size, MADV_HUGEPAGE);  // advice only: without it the chunk is ordinary pages
#endif
  return Chunk{std::unique_ptr<char[], FreeBytes>(bytes), size};
}

void TextArena::reset() {
  current_ = 0;
  used_ = 0;
}

}  // namespace vantu::support
