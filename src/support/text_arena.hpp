#pragma once

// Texts kept together in large chunks, for a stage that holds the texts of many items
// (a sort collects every item first; a batch holds the items scored together): one
// allocation per chunk instead of one per text, and the texts of one item side by side.
// A chunk is a huge page where the system gives them, so that reading the texts of many
// items in random order does not miss the address translations at every item.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vantu::support {

class TextArena {
 public:
  static constexpr std::size_t kChunkSize = 2 << 20;

  // Chunks of `chunkSize` bytes (a power of two): huge pages at kChunkSize; a stage that
  // holds few texts at a time takes smaller chunks, of ordinary pages.
  explicit TextArena(std::size_t chunkSize = kChunkSize);

  // A copy of the text in the arena, valid until reset() or the end of the arena (chunks
  // never move).
  std::string_view keep(std::string_view text);

  // Room for `size` bytes side by side in one chunk, valid as long as keep()'s copies,
  // and its place, which at() turns back into the room's bytes: its offset in the arena's
  // chunks laid end to end, so that places grow with each room taken since reset(), by at
  // least the size of the room before.
  struct Room {
    char* bytes;
    std::uint64_t place;
  };
  Room room(std::size_t size) {
    if (current_ == chunks_.size() || chunks_[current_].size - used_ < size) moveToChunkWithRoom(size);
    const Chunk& chunk = chunks_[current_];
    const Room room{chunk.bytes.get() + used_, (std::uint64_t{chunk.firstSpan} << spanBits_) + used_};
    used_ += size;
    return room;
  }
  // Ends the room last taken at `end` (within it or just past it): the bytes after it go
  // to the next room.
  void endLastRoomAt(const char* end) { used_ = static_cast<std::size_t>(end - chunks_[current_].bytes.get()); }
  const char* at(std::uint64_t place) const { return spans_[place >> spanBits_] + (place & spanMask_); }
  // Asks for the room at `place` (its first two cache lines) to be fetched into the cache.
  void prefetch(std::uint64_t place) const;

  // Forgets every text kept, invalidating their views, and keeps the memory for the next.
  void reset();

 private:
  struct FreeBytes {
    void operator()(char* bytes) const;
  };
  struct Chunk {
    std::unique_ptr<char[], FreeBytes> bytes;
    std::size_t size = 0;
    std::size_t firstSpan = 0;  // its place over chunkSize_
  };

  // Makes the first chunk from the current one on with `size` bytes free the current one,
  // a new chunk where there is none.
  void moveToChunkWithRoom(std::size_t size);
  Chunk newChunk(std::size_t size) const;
  std::size_t chunkSize_;
  int spanBits_;  // of chunkSize_
  std::uint64_t spanMask_;
  std::vector<Chunk> chunks_;
  // The bytes of each chunkSize_ of places in turn: a chunk larger than that covers several.
  std::vector<char*> spans_;
  std::size_t current_ = 0;  // the chunk being filled
  std::size_t used_ = 0;     // bytes used in it
};

}  // namespace vantu::support
