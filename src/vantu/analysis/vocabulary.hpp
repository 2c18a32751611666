#pragma once

// The distinct texts of a run (the words of its fields, or their shapes), each numbered
// once, in the order of their first arrival from 0, so that the worst-features ranking
// holds a word as a number wherever it occurs and keeps its text only once.
//
// A lookup is one probe of an open-addressed index of 16-byte slots, each holding a
// text's number, 24 bits of its hash, its length and its first eight bytes: a text of
// at most eight bytes (most words) is compared within its slot, a longer one is read
// only when all of these agree. The texts lie in chunks, one after the other.
//
// Lookups may run on many threads at once while nobody adds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "support/mixed_bits.hpp"

namespace vantu {

class Vocabulary {
 public:
  // Numbers stay below this, so that a number leaves the top bit of 32 free.
  static constexpr std::uint32_t kMaxSize = std::uint32_t{1} << 31;

  // 64 well-mixed bits of the text: what find and add expect.
  static std::uint64_t hashOf(std::string_view text);

  // The number of the text, if it has one; `hash` is hashOf(text).
  std::optional<std::uint32_t> find(std::string_view text, std::uint64_t hash) const;
  // The number of the text, the next one when it is new. More than kMaxSize texts are
  // an error (VantuException) naming the limit.
  std::uint32_t add(std::string_view text, std::uint64_t hash);

  // Asks for the slot where a lookup of this hash begins to be fetched into the cache.
  // Without a branch: the compiler drops a prefetch that is all a branch does. With no
  // slots the mask is 0 and the address that of no slot, which a prefetch may be.
  void prefetch(std::uint64_t hash) const { __builtin_prefetch(slots_.data() + (hash & slotMask_)); }

  std::size_t size() const { return texts_.size(); }
  std::string_view text(std::uint32_t number) const { return texts_[number]; }

  // Forgets every text, keeping a little of the memory for the next ones.
  void clear();

  // The place of every text in text order (bytes compared unsigned, a proper prefix
  // first: the order of code points for UTF-8), by number.
  std::vector<std::uint32_t> placesInTextOrder() const;

 private:
  struct Slot {
    std::uint64_t leading;  // leadingBytes of the text
    std::uint32_t number;   // plus one; 0 for an empty slot
    std::uint32_t check;    // checkOf the text
  };

  // The bytes of a text of at most eight bytes, told apart by their length alone; the
  // first eight of a longer one.
  static std::uint64_t leadingBytes(std::string_view text);
  // 24 bits of the hash above the length (255 for any longer).
  static std::uint32_t checkOf(std::string_view text, std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 40) << 8 | static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 255));
  }
  // The slot of the text, or the empty slot where it would go.
  std::size_t slotOf(std::string_view text, std::uint64_t hash) const;
  void grow();
  std::string_view keep(std::string_view text);

  std::vector<Slot> slots_;
  std::size_t slotMask_ = 0;  // one less than the slots' count, a power of two; 0 without slots
  std::vector<std::string_view> texts_;  // by number, in chunks_
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t chunkSize_ = 0;
  std::size_t chunkUsed_ = 0;
};

// ---- inline definitions: the lookups of the cutting ----

namespace vocabulary_detail {

inline std::uint64_t load64(const char* at) {
  std::uint64_t bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

inline std::uint64_t load32(const char* at) {
  std::uint32_t bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

}  // namespace vocabulary_detail

inline std::uint64_t Vocabulary::leadingBytes(std::string_view text) {
  using vocabulary_detail::load32;
  const char* const at = text.data();
  const std::size_t n = text.size();
  if (n >= 8) return vocabulary_detail::load64(at);
  // Two overlapping halves, or the first, middle and last byte: every byte is read.
  if (n >= 4) return load32(at) | load32(at + n - 4) << 32;
  if (n == 0) return 0;
  return std::uint64_t{static_cast<unsigned char>(at[0])} | std::uint64_t{static_cast<unsigned char>(at[n / 2])} << 8 |
         std::uint64_t{static_cast<unsigned char>(at[n - 1])} << 16;
}

inline std::uint64_t Vocabulary::hashOf(std::string_view text) {
  std::uint64_t h = leadingBytes(text) ^ text.size() * 0x9e3779b97f4a7c15ULL;
  // The eight bytes after each eight, the last ones ending with the text.
  for (std::size_t at = 8; at < text.size(); at += 8) {
    h = (h ^ h >> 29) * 0xbf58476d1ce4e5b9ULL;
    h ^= vocabulary_detail::load64(text.data() + std::min(at, text.size() - 8));
  }
  return support::mixedBits(h);
}

inline std::size_t Vocabulary::slotOf(std::string_view text, std::uint64_t hash) const {
  const std::size_t mask = slotMask_;
  const std::uint64_t leading = leadingBytes(text);
  const std::uint32_t check = checkOf(text, hash);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& at = slots_[slot];
    if (at.number == 0) return slot;
    if (at.check == check && at.leading == leading && (text.size() <= 8 || texts_[at.number - 1] == text)) return slot;
  }
}

inline std::optional<std::uint32_t> Vocabulary::find(std::string_view text, std::uint64_t hash) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[slotOf(text, hash)];
  if (slot.number == 0) return std::nullopt;
  return slot.number - 1;
}

}  // namespace vantu
