#include "support/text_arena.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace vantu::support {

std::string_view TextArena::keep(std::string_view text) {
  if (text.empty()) return {};
  char* const start = room(text.size()).bytes;
  std::memcpy(start, text.data(), text.size());
  return {start, text.size()};
}

TextArena::Room TextArena::room(std::size_t size) {
  while (current_ < chunks_.size() && chunks_[current_].size - used_ < size) {
    ++current_;
    used_ = 0;
  }
  if (current_ == chunks_.size()) {
    // A room larger than a chunk gets a chunk of its own, a whole number of chunk sizes.
    chunks_.push_back(newChunk((std::max(size, std::size_t{1}) + chunkSize_ - 1) / chunkSize_ * chunkSize_));
    used_ = 0;
  }
  const Room room{chunks_[current_].bytes.get() + used_, (std::uint64_t{current_} << kOffsetBits) | used_};
  used_ += size;
  return room;
}

void TextArena::prefetch(std::uint64_t place) const {
  const Chunk& chunk = chunks_[place >> kOffsetBits];
  const std::size_t offset = place & kOffsetMask;
  constexpr std::size_t kCacheLine = 64;
  __builtin_prefetch(chunk.bytes.get() + offset);
  if (offset + kCacheLine < chunk.size) __builtin_prefetch(chunk.bytes.get() + offset + kCacheLine);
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
