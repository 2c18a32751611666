#pragma once

// The n-gram counting under BLEU and GLEU (bleu.hpp): the tokens of an item's texts and
// their keys, the tables that give tokens and n-grams small integer ids, the references
// the thread holds split and, where several outputs share them, counted, and the
// n-grams of an item one order at a time. The metrics' clipping and lengths are theirs;
// this holds only what both count with. Everything here serves bleu.cpp alone.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantu::bleu_detail {

inline constexpr std::size_t kMaxOrder = 4;

// The smallest power of two at least twice `count` (and at least 16): the size of an
// open-addressing table for `count` keys, which is then never more than half full.
inline std::size_t tableSizeFor(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  return size;
}

// The slot of a 64-bit key in a table of `size` slots (a power of two): multiplicative
// (Fibonacci) hashing, whose high bits mix all the key's bits.
inline std::size_t slotOf(std::uint64_t key, std::size_t size) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (size - 1);
}

// A token of a text and the key of its bytes.
struct Token {
  std::string_view text;
  std::uint64_t key;
};

inline std::uint64_t keyOf(const Token& token) { return token.key; }
inline std::uint64_t keyOf(std::uint64_t key) { return key; }

// Whether an entry of the same key as `entry` is `entry`. Tokens of one length up to eight
// bytes have keys that differ whenever their bytes differ (the key is then a bijection of
// the bytes), so only longer ones are compared byte by byte.
inline bool sameEntry(const Token& a, const Token& b) {
  return a.text.size() == b.text.size() && (a.text.size() <= 8 || a.text == b.text);
}
inline bool sameEntry(std::uint64_t, std::uint64_t) { return true; }

// Gives every distinct entry an id, the one its first insertion names (by default the
// entries are numbered from 1 in the order they come in): open addressing with linear
// probing over a table of keys and ids (id 0 when free), of which the first `size` slots
// are in use, sized to the entries of an item. Entries are forgotten last first, by
// freeing the slots they took, which leaves the table as it was before they came; so
// clearing it costs one store per entry and it is never refilled.
template <typename Entry>
class IdTable {
 public:
  // Empty, with room for `count` entries (the table at most half full).
  void reset(std::size_t count) {
    clear();
    const std::size_t size = tableSizeFor(count);
    if (slots_.size() < size) slots_.resize(size);
    if (entries_.size() < count) {
      entries_.resize(count);
      filled_.resize(count);
    }
    size_ = size;
  }
  // Whether `count` entries fit without a larger table.
  bool fits(std::size_t count) const { return count <= entries_.size() && tableSizeFor(count) <= size_; }

  // The id of the entry; when it is not in the table, it comes in with the id `newId`
  // (no more entries than the table was reset for).
  std::uint32_t insert(const Entry& entry, std::uint32_t newId) {
    const std::uint64_t key = keyOf(entry);
    const std::size_t mask = size_ - 1;
    for (std::size_t slot = slotOf(key, size_);; slot = (slot + 1) & mask) {
      Slot& at = slots_[slot];
      if (at.id == 0) {
        entries_[count_] = entry;
        filled_[count_] = slot;
        ++count_;
        at = Slot{key, newId, static_cast<std::uint32_t>(count_)};
        return newId;
      }
      if (at.key == key && sameEntry(entries_[at.entry - 1], entry)) return at.id;
    }
  }
  // The same, the entries numbered from 1 in the order they came in.
  std::uint32_t insert(const Entry& entry) { return insert(entry, static_cast<std::uint32_t>(count_ + 1)); }
  // The id of the entry, 0 when it is not in the table.
  std::uint32_t find(const Entry& entry) const {
    const std::uint64_t key = keyOf(entry);
    const std::size_t mask = size_ - 1;
    for (std::size_t slot = slotOf(key, size_);; slot = (slot + 1) & mask) {
      const Slot& at = slots_[slot];
      if (at.id == 0 || (at.key == key && sameEntry(entries_[at.entry - 1], entry))) return at.id;
    }
  }

  std::size_t count() const { return count_; }
  // Forgets every entry after the first `count`.
  void truncate(std::size_t count) {
    for (; count_ > count; --count_) slots_[filled_[count_ - 1]].id = 0;
  }
  void clear() { truncate(0); }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t id = 0;     // 0 when free
    std::uint32_t entry = 0;  // the entry's place in `entries_`, from 1
  };
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::size_t count_ = 0;
  std::vector<Entry> entries_;       // in the order they came in
  std::vector<std::size_t> filled_;  // the slot of each
};

// The key of an n-gram of order n + 1: the id of its first n tokens and the id of its last.
// No pair of ids packs to 0, as ids start at 1.
inline std::uint64_t pairOf(std::uint32_t nGram, std::uint32_t token) {
  return (static_cast<std::uint64_t>(nGram) << 32) | token;
}

// Appends the tokens of `text` to `tokens`; `textEnd` is the end of the text that holds it.
void appendTokens(std::string_view text, const char* textEnd, std::vector<Token>& tokens);

// The references of the last item, split and interned first into the token table: the
// outputs of one item, scored one after another on one thread, share them. The tokens
// view into the copy of the text, which tells whether the next item has the same ones.
struct ReferenceTokens {
  bool valid = false;
  std::uint64_t generation = 0;  // of the text: one more at every split
  std::string text;
  std::vector<Token> tokens;        // of every reference, one after another
  std::vector<std::size_t> starts;  // where each reference starts, then the end of the last
  std::vector<std::uint32_t> ids;   // of each token
  std::size_t distinct = 0;         // of the tokens, with ids 1 to distinct

  bool holds(std::string_view references) const { return valid && text == references; }

  // Splits the references, the TAB-separated fields of their text.
  void split(std::string_view references);

  // Interns the tokens into an emptied table; their ids are the same in every table.
  void intern(IdTable<Token>& table);
};

// The n-grams of orders 1 to 4 of the references the thread holds split, each with an id
// and its count in every reference, made when a second output of their item comes: that
// output and the ones after it then look up only their own n-grams, and the references
// are not gone through again for each. Order 1's ids are those of the token table, which
// holds the references' tokens first; an n-gram of order n + 1 is the pair of the id of
// its first n tokens and the id of its last one. An order is made when an output first
// holds n-grams of the order before it that the references hold too.
struct ReferenceNGrams {
  std::uint64_t generation = 0;  // of the references they were made of; 0 for none
  std::size_t orders = 0;        // made so far
  std::array<IdTable<std::uint64_t>, kMaxOrder - 1> extensions;  // of orders 2 to 4
  std::array<std::uint32_t, kMaxOrder> distinct{};
  // By order: reference r's count of the n-gram of id `id` at r * (distinct + 1) + id.
  std::array<std::vector<std::uint32_t>, kMaxOrder> counts;
  std::vector<std::uint32_t> ids;  // the id of the n-gram of the last order made at each position

  std::uint32_t count(std::size_t order, std::size_t reference, std::uint32_t id) const {
    return counts[order - 1][reference * (distinct[order - 1] + 1) + id];
  }

  // Order 1 of the references, when they are not those of the n-grams held.
  void startFor(const ReferenceTokens& references);

  // Every order up to `order` made.
  void makeUpTo(std::size_t order, const ReferenceTokens& references);

 private:
  // The counts of the n-grams of the order, whose ids `ids` holds.
  void countOrder(std::size_t order, const ReferenceTokens& references);
};

// The buffers of the n-grams of one item. Each thread has its own, kept from item to item
// (cleared, not freed), so that items allocate nothing once they fit.
struct ItemScratch {
  ReferenceTokens references;
  ReferenceNGrams referenceNGrams;
  IdTable<Token> tokenTable;            // the references' tokens, then those of the output
  std::vector<Token> outputTokens;
  std::vector<std::uint32_t> tokenIds;  // of every position: the references first, the output last
  std::vector<std::uint32_t> nGrams;    // the id of the n-gram of the current order at each position
  std::vector<std::size_t> live;        // the positions whose n-gram of the current order has an id
  std::vector<std::size_t> liveStarts;  // where the output's and each reference's start in `live`, then the end
  IdTable<std::uint64_t> pairTable;     // the output's n-grams of the current order held more than once
  std::vector<std::size_t> onlyPosition;  // by n-gram id: the position of one the output holds once
  std::vector<std::uint32_t> outputCounts;     // by n-gram id
  std::vector<std::uint32_t> referenceCounts;  // by n-gram id; zeros between references
  std::vector<std::uint8_t> shared;            // by n-gram id: held by the output and a reference
  std::vector<std::uint8_t> sharedTokens;      // by token id: the same
};

// The first `count` elements of the buffer, zeroed; the buffer grows to hold them.
template <typename T>
std::span<T> zeroed(std::vector<T>& buffer, std::size_t count) {
  if (buffer.size() < count) buffer.resize(count);
  std::fill_n(buffer.begin(), count, T{0});
  return std::span<T>(buffer).first(count);
}

// The references split and their tokens interned first into the token table (the
// same ids as before where the thread holds them already, as `held` says), which has
// room for `outputCount` more.
void holdReferences(ItemScratch& s, std::string_view references, bool held, std::size_t outputCount);

// The n-grams of the references and the output of one item, one order at a time, in the
// thread's scratch. Every distinct n-gram of the current order that can add to the
// statistics has an id from 1 to distinctCount(), the same in every sequence, so that
// counting an n-gram is indexing an array. Only an n-gram that both the output and a
// reference hold adds to the statistics, and only such an n-gram can be the start of one
// of the next order that does; from order 2 on, only the output's n-grams get ids, and
// only the positions whose n-gram has one (the live ones) are followed further.
class ItemNGrams {
 public:
  // The references are the TAB-separated fields of their text; `held` tells whether the
  // thread holds them already.
  ItemNGrams(ItemScratch& scratch, std::string_view references, bool held, std::string_view output);

  std::size_t referenceCount() const { return s_.references.starts.size() - 1; }
  std::uint32_t distinctCount() const { return distinct_; }
  std::size_t referenceLength(std::size_t r) const { return s_.references.starts[r + 1] - s_.references.starts[r]; }
  std::size_t outputLength() const { return s_.outputTokens.size(); }

  // For the n-grams of the current order held by the output and a reference, calls
  // onMatch(r, id, v) once for each reference r and distinct n-gram of r of id `id` that
  // the output holds too, v > 0 being the lesser of their counts in the two; marks them
  // shared.
  template <typename OnMatch>
  void forEachMatch(OnMatch onMatch) const {
    const std::span<std::uint32_t> outputCounts = zeroed(s_.outputCounts, distinct_ + 1);
    const std::span<std::uint32_t> referenceCounts = zeroed(s_.referenceCounts, distinct_ + 1);
    const std::span<std::uint8_t> shared = zeroed(s_.shared, distinct_ + 1);
    for (const std::size_t p : liveOf(kOutput)) ++outputCounts[s_.nGrams[p]];
    for (std::size_t r = 0; r < referenceCount(); ++r) {
      const std::span<const std::size_t> positions = liveOf(referenceSequence(r));
      for (const std::size_t p : positions) ++referenceCounts[s_.nGrams[p]];
      for (const std::size_t p : positions) {
        const std::uint32_t id = s_.nGrams[p];
        const std::uint32_t count = referenceCounts[id];
        if (count == 0) continue;  // already reported
        referenceCounts[id] = 0;
        const std::uint32_t v = std::min(count, outputCounts[id]);
        if (v == 0) continue;
        shared[id] = 1;
        onMatch(r, id, v);
      }
    }
  }

  // From order n to n + 1, once forEachMatch has counted and marked the n-grams of order
  // n: the (n + 1)-gram at a position is the n-gram there followed by the token n places
  // on. Each distinct one of the output gets an id from 1 up; a position whose pair is of
  // an n-gram or a token not held by both the output and a reference, or a pair of the
  // references that the output lacks, is no longer live. An n-gram that the output holds
  // once has one pair there, so its pairs are told apart without the table.
  void nextOrder();

 private:
  // The sequences in `live`: the output, then the references.
  static constexpr std::size_t kOutput = 0;
  static std::size_t referenceSequence(std::size_t r) { return r + 1; }

  std::size_t outputStart() const { return s_.references.starts.back(); }

  // Moves the live positions of the sequence, whose tokens end at `tokenEnd`, to the next
  // order, the shared pair of ids at each given the id idOf(n-gram, token) (0 for none),
  // and keeps those still live from `kept` on in `live`.
  // The positions are first sifted without a branch (which half of them would mispredict)
  // down to those whose pair is of a shared n-gram and a shared token, then given ids.
  template <typename IdOf>
  void keepExtended(std::size_t sequence, std::size_t tokenEnd, std::size_t& kept, IdOf idOf);

  std::span<const std::size_t> liveOf(std::size_t sequence) const {
    return std::span<const std::size_t>(s_.live).subspan(s_.liveStarts[sequence],
                                                         s_.liveStarts[sequence + 1] - s_.liveStarts[sequence]);
  }

  ItemScratch& s_;
  std::size_t order_ = 1;
  std::uint32_t distinct_ = 0;
};

}  // namespace vantu::bleu_detail
