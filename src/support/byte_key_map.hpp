#pragma once

// A map from distinct byte strings (keys) to small values, for maps of millions of keys:
// every entry (its value, then its key's bytes) lies in large chunks, in the order in
// which the keys first arrived, and an open-addressed index holds two slots of eight
// bytes per entry, each slot the entry's place and 24 bits of its key's hash, so a probe
// reads an entry only when those bits agree and finds the value beside the key. About
// 16 bytes per entry beside its value and key, where a node-based map spends several
// times as much, and one or two cache misses per lookup.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/fatal.hpp"

namespace vantu::support {

// The hash the map expects of a key: 64 bits, well mixed in every bit.
std::uint64_t byteKeyHash(std::string_view key);
// Every bit of `h` spread over all 64 (the final mix of the 64-bit MurmurHash3).
std::uint64_t mixedBits(std::uint64_t h);

template <typename Value>
class ByteKeyMap {
  static_assert(std::is_trivially_copyable_v<Value> && std::is_trivially_destructible_v<Value>);
  static_assert(alignof(Value) <= 8);

 public:
  // One entry: its value, and its key after it. Entries never move.
  class Entry {
   public:
    Value value;
    std::string_view key() const { return {reinterpret_cast<const char*>(this + 1), keyLength_}; }

   private:
    friend class ByteKeyMap;
    Entry(const Value& v, std::uint32_t keyLength) : value(v), keyLength_(keyLength) {}
    std::uint32_t keyLength_;
  };

  struct Insertion {
    Entry& entry;
    bool added;  // the key was new
  };

  ByteKeyMap() = default;
  ByteKeyMap(ByteKeyMap&&) noexcept = default;
  ByteKeyMap& operator=(ByteKeyMap&&) noexcept = default;

  // The key's entry, added with `initial` when the key is new; `hash` is byteKeyHash(key).
  Insertion insert(std::string_view key, std::uint64_t hash, const Value& initial) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const std::size_t slot = slotOf(key, hash);
    if (slots_[slot] != 0) return {entryAt(slots_[slot]), false};
    const std::uint64_t place = addEntry(key, initial);
    slots_[slot] = (fingerprint(hash) << kPlaceBits) | place;
    ++size_;
    return {entryAt(slots_[slot]), true};
  }

  const Entry* find(std::string_view key, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const std::size_t slot = slotOf(key, hash);
    return slots_[slot] == 0 ? nullptr : &entryAt(slots_[slot]);
  }

  std::size_t size() const { return size_; }

  // Calls visit(entry) for every entry, in the order in which the keys arrived.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const Chunk& chunk : chunks_) {
      for (std::size_t offset = 0; offset < chunk.used;) {
        const auto* entry = reinterpret_cast<const Entry*>(chunk.bytes.get() + offset);
        visit(*entry);
        offset += entrySize(entry->keyLength_);
      }
    }
  }

 private:
  // A slot: 24 bits of the hash above the 40 bits of the entry's place (its chunk and its
  // offset in the chunk) plus one; 0 for an empty slot.
  static constexpr int kPlaceBits = 40;
  static constexpr int kOffsetBits = 20;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kOffsetBits;

  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t used = 0;
    std::size_t size = 0;
  };

  static std::uint64_t fingerprint(std::uint64_t hash) { return hash >> kPlaceBits; }
  static std::size_t entrySize(std::size_t keyLength) { return (sizeof(Entry) + keyLength + 7) & ~std::size_t{7}; }

  Entry& entryAt(std::uint64_t slot) const {
    const std::uint64_t place = (slot & ((std::uint64_t{1} << kPlaceBits) - 1)) - 1;
    const Chunk& chunk = chunks_[place >> kOffsetBits];
    return *reinterpret_cast<Entry*>(chunk.bytes.get() + (place & (kChunkSize - 1)));
  }

  std::size_t slotOf(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot] != 0) {
      if ((slots_[slot] >> kPlaceBits) == fingerprint(hash) && entryAt(slots_[slot]).key() == key) return slot;
      slot = (slot + 1) & mask;
    }
    return slot;
  }

  // Places the entry at the end of the last chunk (a new chunk when it does not fit; one
  // of its own size for an entry larger than a chunk); its place plus one.
  std::uint64_t addEntry(std::string_view key, const Value& initial) {
    if (key.size() > UINT32_MAX) fatal("a key of more than 4 GB");
    const std::size_t size = entrySize(key.size());
    if (chunks_.empty() || chunks_.back().size - chunks_.back().used < size) {
      if (chunks_.size() == (std::size_t{1} << (kPlaceBits - kOffsetBits)) - 1) fatal("too many keys in one map");
      const std::size_t chunkSize = std::max(kChunkSize, size);
      chunks_.push_back(Chunk{std::make_unique_for_overwrite<std::byte[]>(chunkSize), 0, chunkSize});
    }
    Chunk& chunk = chunks_.back();
    std::byte* const at = chunk.bytes.get() + chunk.used;
    new (at) Entry(initial, static_cast<std::uint32_t>(key.size()));
    std::memcpy(at + sizeof(Entry), key.data(), key.size());
    const std::uint64_t place = ((chunks_.size() - 1) << kOffsetBits) | chunk.used;
    chunk.used += size;
    return place + 1;
  }

  void grow() {
    std::vector<std::uint64_t> old(slots_.empty() ? 64 : slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint64_t slot : old) {
      if (slot == 0) continue;
      std::size_t at = byteKeyHash(entryAt(slot).key()) & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::vector<Chunk> chunks_;
  std::vector<std::uint64_t> slots_;
  std::size_t size_ = 0;
};

}  // namespace vantu::support
