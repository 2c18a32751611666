#pragma once

// Texts kept together in large chunks, for a stage that holds the texts of many items
// (a sort collects every item first; a batch holds the items scored together): one
// allocation per chunk instead of one per text, and the texts of one item side by side.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace vantu::support {

class TextArena {
 public:
  static constexpr std::size_t kChunkSize = 1 << 20;

  // A copy of the text in the arena, valid until reset() or the end of the arena (chunks
  // never move).
  std::string_view keep(std::string_view text);

  // Forgets every text kept, invalidating their views, and keeps the memory for the next.
  void reset();

 private:
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };
  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;  // the chunk being filled
  std::size_t used_ = 0;     // bytes used in it
};

}  // namespace vantu::support
