#include "support/text_arena.hpp"

#include <algorithm>
#include <cstring>

namespace vantu::support {

std::string_view TextArena::keep(std::string_view text) {
  if (text.empty()) return {};
  while (current_ < chunks_.size() && chunks_[current_].size - used_ < text.size()) {
    ++current_;
    used_ = 0;
  }
  if (current_ == chunks_.size()) {
    // A text longer than a chunk gets a chunk of its own size.
    const std::size_t size = std::max(kChunkSize, text.size());
    chunks_.push_back(Chunk{std::make_unique_for_overwrite<char[]>(size), size});
    used_ = 0;
  }
  char* const start = chunks_[current_].bytes.get() + used_;
  std::memcpy(start, text.data(), text.size());
  used_ += text.size();
  return {start, text.size()};
}

void TextArena::reset() {
  current_ = 0;
  used_ = 0;
}

}  // namespace vantu::support
