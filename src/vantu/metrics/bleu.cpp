#include "vantu/metrics/bleu.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "support/ascii_words.hpp"
#include "support/thread_scratch.hpp"
#include "support/utf8.hpp"

namespace vantu {
namespace {

constexpr std::size_t kMaxOrder = 4;

// The smallest power of two at least twice `count` (and at least 16): the size of an
// open-addressing table for `count` keys, which is then never more than half full.
std::size_t tableSizeFor(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  return size;
}

// The slot of a 64-bit key in a table of `size` slots (a power of two): multiplicative
// (Fibonacci) hashing, whose high bits mix all the key's bits.
std::size_t slotOf(std::uint64_t key, std::size_t size) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (size - 1);
}

// A key of a token's bytes, eight at a time; `textEnd` is the end of the text that holds
// the token. The last bytes are read as one word where the text goes on far enough
// (little-endian, so that the token's bytes are the word's low ones).
std::uint64_t tokenKey(std::string_view token, const char* textEnd) {
  const auto mix = [](std::uint64_t key, std::uint64_t word) {
    key = (key ^ word) * 0xFF51AFD7ED558CCDULL;
    return key ^ (key >> 31);
  };
  std::uint64_t key = token.size();
  std::size_t position = 0;
  for (; position + 8 <= token.size(); position += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, token.data() + position, 8);
    key = mix(key, word);
  }
  const std::size_t rest = token.size() - position;
  if (rest == 0) return key;
  std::uint64_t word = 0;
  if (std::endian::native == std::endian::little && token.data() + position + 8 <= textEnd) {
    std::memcpy(&word, token.data() + position, 8);
    word &= ~std::uint64_t{0} >> (64 - 8 * rest);
  } else {
    for (std::size_t shift = 0; position < token.size(); ++position, shift += 8) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(token[position])) << shift;
    }
  }
  return mix(key, word);
}

// A token of a text and the key of its bytes.
struct Token {
  std::string_view text;
  std::uint64_t key;
};

std::uint64_t keyOf(const Token& token) { return token.key; }
std::uint64_t keyOf(std::uint64_t key) { return key; }

// Whether an entry of the same key as `entry` is `entry`. Tokens of one length up to eight
// bytes have keys that differ whenever their bytes differ (the key is then a bijection of
// the bytes), so only longer ones are compared byte by byte.
bool sameEntry(const Token& a, const Token& b) {
  return a.text.size() == b.text.size() && (a.text.size() <= 8 || a.text == b.text);
}
bool sameEntry(std::uint64_t, std::uint64_t) { return true; }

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
std::uint64_t pairOf(std::uint32_t nGram, std::uint32_t token) {
  return (static_cast<std::uint64_t>(nGram) << 32) | token;
}

// Appends the tokens of `text` to `tokens`; `textEnd` is the end of the text that holds it.
void appendTokens(std::string_view text, const char* textEnd, std::vector<Token>& tokens) {
  if (support::kAsciiWordsSplitFast && support::isAscii(text)) {
    support::forEachAsciiWord(text, [text, textEnd, &tokens](std::size_t start, std::size_t end) {
      const std::string_view token = text.substr(start, end - start);
      tokens.push_back(Token{token, tokenKey(token, textEnd)});
    });
    return;
  }
  support::forEachWord(text, [&tokens, textEnd](std::string_view token) {
    tokens.push_back(Token{token, tokenKey(token, textEnd)});
  });
}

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
  void split(std::string_view references) {
    valid = false;
    ++generation;
    text.assign(references);
    tokens.clear();
    starts.clear();
    const std::string_view copy = text;
    for (std::size_t start = 0;;) {
      const std::size_t tab = copy.find('\t', start);
      starts.push_back(tokens.size());
      appendTokens(copy.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start),
                   copy.data() + copy.size(), tokens);
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    starts.push_back(tokens.size());
  }

  // Interns the tokens into an emptied table; their ids are the same in every table.
  void intern(IdTable<Token>& table) {
    ids.resize(tokens.size());
    for (std::size_t p = 0; p < tokens.size(); ++p) ids[p] = table.insert(tokens[p]);
    distinct = table.count();
    valid = true;
  }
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
  void startFor(const ReferenceTokens& references) {
    if (generation == references.generation) return;
    ids.assign(references.ids.begin(), references.ids.end());
    distinct[0] = static_cast<std::uint32_t>(references.distinct);
    orders = 1;
    countOrder(1, references);
    generation = references.generation;
  }

  // Every order up to `order` made.
  void makeUpTo(std::size_t order, const ReferenceTokens& references) {
    for (; orders < order; ++orders) {
      const std::size_t next = orders + 1;
      IdTable<std::uint64_t>& table = extensions[next - 2];
      table.reset(ids.size());
      forEachPosition(references, next, [&](std::size_t, std::size_t p) {
        ids[p] = table.insert(pairOf(ids[p], references.ids[p + next - 1]));
      });
      distinct[next - 1] = static_cast<std::uint32_t>(table.count());
      countOrder(next, references);
    }
  }

 private:
  // Calls visit(r, p) for the start p of every n-gram of the order in reference r.
  template <typename Visit>
  static void forEachPosition(const ReferenceTokens& references, std::size_t order, Visit visit) {
    for (std::size_t r = 0; r + 1 < references.starts.size(); ++r) {
      for (std::size_t p = references.starts[r]; p + order <= references.starts[r + 1]; ++p) visit(r, p);
    }
  }

  // The counts of the n-grams of the order, whose ids `ids` holds.
  void countOrder(std::size_t order, const ReferenceTokens& references) {
    const std::size_t stride = distinct[order - 1] + 1;
    std::vector<std::uint32_t>& orderCounts = counts[order - 1];
    orderCounts.assign((references.starts.size() - 1) * stride, 0);
    forEachPosition(references, order, [&](std::size_t r, std::size_t p) { ++orderCounts[r * stride + ids[p]]; });
  }
};

// The buffers of the statistics of one item. Each thread has its own, kept from item to
// item (cleared, not freed), so that items allocate nothing once they fit.
struct ItemScratch {
  ReferenceTokens references;
  ReferenceNGrams referenceNGrams;
  std::size_t outputsOfReferences = 0;  // BLEU statistics taken against the references held
  bool severalOutputsBefore = false;    // against the references held before them
  IdTable<Token> tokenTable;            // the references' tokens, then those of the output
  std::vector<Token> outputTokens;
  std::vector<std::uint32_t> tokenIds;  // of every position: the references first, the output last
  std::vector<std::uint32_t> nGrams;    // the id of the n-gram of the current order at each position
  std::vector<std::uint32_t> heldLive;  // the output positions whose n-gram of the current order the held references hold
  std::vector<std::size_t> live;        // the positions whose n-gram of the current order has an id
  std::vector<std::size_t> liveStarts;  // where the output's and each reference's start in `live`, then the end
  IdTable<std::uint64_t> pairTable;     // the output's n-grams of the current order held more than once
  std::vector<std::size_t> onlyPosition;  // by n-gram id: the position of one the output holds once
  std::vector<std::uint32_t> outputCounts;     // by n-gram id
  std::vector<std::uint32_t> referenceCounts;  // by n-gram id; zeros between references
  std::vector<std::uint8_t> shared;            // by n-gram id: held by the output and a reference
  std::vector<std::uint8_t> sharedTokens;      // by token id: the same
  std::vector<std::uint32_t> bounds;           // by n-gram id
  std::vector<std::int64_t> matches;           // by reference

  // An item far longer than the usual ones leaves its buffers to no later item.
  void releaseIfLarge() {
    constexpr std::size_t kTokensKept = 1 << 20;
    if (tokenIds.capacity() > kTokensKept) *this = ItemScratch();
  }
};

std::int64_t nGramTotal(std::size_t length, std::size_t order) {
  return length >= order ? static_cast<std::int64_t>(length - order + 1) : 0;
}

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
void holdReferences(ItemScratch& s, std::string_view references, bool held, std::size_t outputCount) {
  ReferenceTokens& refs = s.references;
  IdTable<Token>& table = s.tokenTable;
  if (held) {
    table.truncate(refs.distinct);
    if (table.fits(refs.tokens.size() + outputCount)) return;
  } else {
    refs.split(references);
  }
  table.reset(refs.tokens.size() + outputCount);
  refs.intern(table);
}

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
  ItemNGrams(ItemScratch& scratch, std::string_view references, bool held, std::string_view output) : s_(scratch) {
    s_.outputTokens.clear();
    appendTokens(output, output.data() + output.size(), s_.outputTokens);
    holdReferences(s_, references, held, s_.outputTokens.size());
    const ReferenceTokens& refs = s_.references;
    s_.tokenIds.assign(refs.ids.begin(), refs.ids.end());
    for (const Token& token : s_.outputTokens) s_.tokenIds.push_back(s_.tokenTable.insert(token));
    s_.nGrams.assign(s_.tokenIds.begin(), s_.tokenIds.end());
    distinct_ = static_cast<std::uint32_t>(s_.tokenTable.count());
    // Every position is live at order 1: the output's first, then each reference's.
    const std::size_t outputCount = outputLength();
    s_.live.resize(s_.tokenIds.size());
    std::iota(s_.live.begin(), s_.live.begin() + static_cast<std::ptrdiff_t>(outputCount), outputStart());
    std::iota(s_.live.begin() + static_cast<std::ptrdiff_t>(outputCount), s_.live.end(), std::size_t{0});
    s_.liveStarts.assign(1, 0);
    for (const std::size_t end : refs.starts) s_.liveStarts.push_back(outputCount + end);
  }

  std::size_t referenceCount() const { return s_.references.starts.size() - 1; }
  std::uint32_t distinctCount() const { return distinct_; }
  std::size_t referenceLength(std::size_t r) const { return s_.references.starts[r + 1] - s_.references.starts[r]; }
  std::size_t outputLength() const { return s_.outputTokens.size(); }
  ItemScratch& scratch() const { return s_; }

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
  void nextOrder() {
    if (order_ == 1) s_.sharedTokens.assign(s_.shared.begin(), s_.shared.begin() + distinct_ + 1);
    const std::size_t outputEnd = s_.tokenIds.size();
    const std::vector<std::uint32_t>& outputCounts = s_.outputCounts;
    std::vector<std::size_t>& onlyPosition = s_.onlyPosition;
    if (onlyPosition.size() < distinct_ + 1) onlyPosition.resize(distinct_ + 1);
    for (const std::size_t p : liveOf(kOutput)) onlyPosition[s_.nGrams[p]] = p;
    s_.pairTable.reset(outputLength());
    std::uint32_t count = 0;
    // The positions still live are kept in place, each sequence's after those before.
    std::size_t kept = 0;
    keepExtended(kOutput, outputEnd, kept, [&](std::uint32_t nGram, std::uint32_t token) {
      if (outputCounts[nGram] == 1) return ++count;
      const std::uint32_t id = s_.pairTable.insert(pairOf(nGram, token), count + 1);
      if (id > count) count = id;
      return id;
    });
    for (std::size_t r = 0; r < referenceCount(); ++r) {
      keepExtended(referenceSequence(r), s_.references.starts[r + 1], kept, [&](std::uint32_t nGram, std::uint32_t token) {
        if (outputCounts[nGram] != 1) return s_.pairTable.find(pairOf(nGram, token));
        // The output's one position of the n-gram was extended when its pair is this one.
        const std::size_t only = onlyPosition[nGram];
        const bool samePair = only + order_ < outputEnd && s_.tokenIds[only + order_] == token;
        return samePair ? s_.nGrams[only] : 0;
      });
    }
    s_.liveStarts.back() = kept;
    ++order_;
    distinct_ = count;
  }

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
  void keepExtended(std::size_t sequence, std::size_t tokenEnd, std::size_t& kept, IdOf idOf) {
    const std::size_t begin = s_.liveStarts[sequence];
    const std::size_t end = s_.liveStarts[sequence + 1];
    s_.liveStarts[sequence] = kept;
    std::size_t sifted = kept;
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t p = s_.live[i];
      const bool extends = p + order_ < tokenEnd;
      const std::uint32_t token = s_.tokenIds[extends ? p + order_ : p];
      s_.live[sifted] = p;
      sifted += static_cast<std::size_t>(extends & (s_.shared[s_.nGrams[p]] != 0) & (s_.sharedTokens[token] != 0));
    }
    for (std::size_t i = s_.liveStarts[sequence]; i < sifted; ++i) {
      const std::size_t p = s_.live[i];
      const std::uint32_t id = idOf(s_.nGrams[p], s_.tokenIds[p + order_]);
      if (id == 0) continue;
      s_.nGrams[p] = id;
      s_.live[kept++] = p;
    }
  }

  std::span<const std::size_t> liveOf(std::size_t sequence) const {
    return std::span<const std::size_t>(s_.live).subspan(s_.liveStarts[sequence],
                                                         s_.liveStarts[sequence + 1] - s_.liveStarts[sequence]);
  }

  ItemScratch& s_;
  std::size_t order_ = 1;
  std::uint32_t distinct_ = 0;
};

// A bound lowered to `v` where v is positive and below it; 0 is no bound yet.
void lowerBound(std::uint32_t& bound, std::uint32_t v) {
  if (v > 0 && (bound == 0 || v < bound)) bound = v;
}

// The sum over the distinct output n-grams of the current order of the least positive
// min(k, count in r) over the references r (k the n-gram's output count), 0 for an n-gram
// that no reference holds.
std::int64_t bleuClippedMatches(const ItemNGrams& item) {
  if (item.referenceCount() == 1) {  // the usual case: the least over one reference is its count
    std::int64_t matches = 0;
    item.forEachMatch([&matches](std::size_t, std::uint32_t, std::uint32_t v) { matches += v; });
    return matches;
  }
  const std::span<std::uint32_t> bounds = zeroed(item.scratch().bounds, item.distinctCount() + 1);
  item.forEachMatch([&bounds](std::size_t, std::uint32_t id, std::uint32_t v) { lowerBound(bounds[id], v); });
  std::int64_t matches = 0;
  for (const std::uint32_t bound : bounds) matches += bound;
  return matches;
}

// The reference length nearest to the output length, the shorter one on a tie; reference
// r's tokens are those from starts[r] to starts[r + 1].
std::int64_t closestReferenceLength(std::span<const std::size_t> starts, std::size_t outputLength) {
  const auto c = static_cast<std::int64_t>(outputLength);
  // Whether length b is a strictly better choice than a.
  const auto better = [c](std::int64_t a, std::int64_t b) {
    const std::int64_t distanceA = std::llabs(a - c);
    const std::int64_t distanceB = std::llabs(b - c);
    return distanceB < distanceA || (distanceB == distanceA && b < a);
  };
  auto best = static_cast<std::int64_t>(starts[1] - starts[0]);
  for (std::size_t r = 1; r + 1 < starts.size(); ++r) {
    const auto length = static_cast<std::int64_t>(starts[r + 1] - starts[r]);
    if (better(best, length)) best = length;
  }
  return best;
}

// The statistics after the matches: the closest reference length and the output's n-grams.
void fillLengths(BleuItemCounts& counts, std::span<const std::size_t> referenceStarts, std::size_t outputLength) {
  const auto c = static_cast<std::int64_t>(outputLength);
  counts[4] = closestReferenceLength(referenceStarts, outputLength);
  counts[5] = c;
  counts[6] = std::max<std::int64_t>(0, c - 1);
  counts[7] = std::max<std::int64_t>(0, c - 2);
  counts[8] = std::max<std::int64_t>(0, c - 3);
}

// The clipped matches of the output's n-grams of one order that the references hold, the
// n-gram of each live position being `ids[p]`. `outputCounts` holds zeros for every id,
// and is left so.
std::int64_t clippedMatchesOfHeld(const ReferenceNGrams& grams, std::size_t order, std::span<const std::uint32_t> live,
                                  std::span<const std::uint32_t> ids, std::span<std::uint32_t> outputCounts,
                                  std::size_t referenceCount) {
  for (const std::uint32_t p : live) ++outputCounts[ids[p]];
  std::int64_t matches = 0;
  for (const std::uint32_t p : live) {
    const std::uint32_t id = ids[p];
    const std::uint32_t k = outputCounts[id];
    if (k == 0) continue;  // already counted
    outputCounts[id] = 0;
    std::uint32_t bound = 0;
    for (std::size_t r = 0; r < referenceCount; ++r) {
      lowerBound(bound, std::min(k, grams.count(order, r, id)));
    }
    matches += bound;
  }
  return matches;
}

// The statistics of an output from the references' n-grams, which the thread keeps for
// the outputs after it.
BleuItemCounts countsAgainstHeldReferences(ItemScratch& s, std::string_view references, bool held,
                                           std::string_view output) {
  holdReferences(s, references, held, 0);
  const ReferenceTokens& refs = s.references;
  ReferenceNGrams& grams = s.referenceNGrams;
  grams.startFor(refs);
  s.outputTokens.clear();
  appendTokens(output, output.data() + output.size(), s.outputTokens);
  const std::size_t length = s.outputTokens.size();
  // tokenIds: the reference id of each output token, 0 for none; nGrams: the id of the
  // n-gram of the current order at each position; live: the positions whose n-gram the
  // references hold.
  std::vector<std::uint32_t>& tokens = s.tokenIds;
  std::vector<std::uint32_t>& ids = s.nGrams;
  std::vector<std::uint32_t>& live = s.heldLive;
  tokens.resize(length);
  ids.resize(length);
  live.clear();
  for (std::size_t p = 0; p < length; ++p) {
    tokens[p] = ids[p] = s.tokenTable.find(s.outputTokens[p]);
    if (tokens[p] != 0) live.push_back(static_cast<std::uint32_t>(p));
  }
  // Every order has at most as many distinct n-grams as the references have tokens.
  const std::span<std::uint32_t> outputCounts = zeroed(s.outputCounts, refs.tokens.size() + 1);
  const std::size_t referenceCount = refs.starts.size() - 1;
  BleuItemCounts counts{};
  for (std::size_t order = 1; order <= kMaxOrder && !live.empty(); ++order) {
    if (order > 1) {
      grams.makeUpTo(order, refs);
      std::size_t kept = 0;
      for (const std::uint32_t p : live) {
        if (p + order > length || tokens[p + order - 1] == 0) continue;
        const std::uint32_t id = grams.extensions[order - 2].find(pairOf(ids[p], tokens[p + order - 1]));
        if (id == 0) continue;
        ids[p] = id;
        live[kept++] = p;
      }
      live.resize(kept);
    }
    counts[order - 1] = clippedMatchesOfHeld(grams, order, live, ids, outputCounts, referenceCount);
  }
  fillLengths(counts, refs.starts, length);
  return counts;
}

double gleuRatio(const GleuItemCounts& pair) {
  if (pair[1] == 0) return 1.0;
  return static_cast<double>(pair[0]) / static_cast<double>(pair[1]);
}

// The thread's scratch for the statistics of one item, given back when they are taken.
class ScratchInUse {
 public:
  ScratchInUse() : scratch_(support::threadScratch<ItemScratch>()) {}
  ~ScratchInUse() { scratch_.releaseIfLarge(); }
  ScratchInUse(const ScratchInUse&) = delete;
  ScratchInUse& operator=(const ScratchInUse&) = delete;
  ItemScratch& get() { return scratch_; }

 private:
  ItemScratch& scratch_;
};

}  // namespace

// An item's references are gone through along with its output, unless several outputs
// are scored against them: their n-grams are then kept for all of them. The first output
// of an item has several after it where the item before had.
BleuItemCounts bleuItemCounts(std::string_view references, std::string_view output) {
  ScratchInUse scratch;
  ItemScratch& s = scratch.get();
  const bool held = s.references.holds(references);
  if (!held) {
    s.severalOutputsBefore = s.outputsOfReferences > 1;
    s.outputsOfReferences = 0;
  }
  ++s.outputsOfReferences;
  if (s.outputsOfReferences > 1 || s.severalOutputsBefore) {
    return countsAgainstHeldReferences(s, references, held, output);
  }
  ItemNGrams item(s, references, held, output);
  BleuItemCounts counts{};
  for (std::size_t order = 1; order <= kMaxOrder; ++order) {
    if (order > 1) item.nextOrder();
    counts[order - 1] = bleuClippedMatches(item);
  }
  fillLengths(counts, s.references.starts, item.outputLength());
  return counts;
}

GleuItemCounts gleuItemCounts(std::string_view references, std::string_view output) {
  ScratchInUse scratch;
  ItemNGrams item(scratch.get(), references, scratch.get().references.holds(references), output);
  // matches[r]: the clipped matches of orders 1 to 4 against reference r alone.
  std::vector<std::int64_t>& matches = scratch.get().matches;
  matches.assign(item.referenceCount(), 0);
  for (std::size_t order = 1; order <= kMaxOrder; ++order) {
    if (order > 1) item.nextOrder();
    item.forEachMatch([&matches](std::size_t r, std::uint32_t, std::uint32_t v) { matches[r] += v; });
  }
  std::int64_t outputTotal = 0;
  for (std::size_t order = 1; order <= kMaxOrder; ++order) outputTotal += nGramTotal(item.outputLength(), order);
  const auto pairOf = [&](std::size_t r) {
    std::int64_t referenceTotal = 0;
    for (std::size_t order = 1; order <= kMaxOrder; ++order) referenceTotal += nGramTotal(item.referenceLength(r), order);
    return GleuItemCounts{matches[r], std::max(referenceTotal, outputTotal)};
  };

  GleuItemCounts current = pairOf(0);
  for (std::size_t r = 1; r < item.referenceCount(); ++r) {
    const GleuItemCounts candidate = pairOf(r);
    if (gleuRatio(current) <= gleuRatio(candidate)) current = candidate;
  }
  return current;
}

}  // namespace vantu
