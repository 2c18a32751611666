#include "vantu/metrics/bleu.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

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

// The buffers of the statistics of one item. Each thread has its own, kept from item to
// item (cleared, not freed), so that items allocate nothing once they fit.
struct ItemScratch {
  std::vector<std::string_view> tokens;    // of all sequences, the references first, the output last
  std::vector<std::uint64_t> keys;         // of each token's bytes
  std::vector<std::size_t> starts;         // where each sequence starts, then the end of the last
  std::vector<std::uint32_t> tokenIds;     // the id of each token
  std::vector<std::uint32_t> nGrams;       // the id of the n-gram of the current order at each position
  std::vector<std::uint32_t> tokenSlots;   // the token table: an id, 0 when free
  std::vector<std::string_view> distinct;  // the token of id k at k - 1
  std::vector<std::uint64_t> distinctKeys; // and its key
  std::vector<std::uint64_t> pairKeys;     // the n-gram table: a pair of ids packed, 0 when free
  std::vector<std::uint32_t> pairIds;
  std::vector<std::int64_t> outputCounts;  // by n-gram id
  std::vector<std::int64_t> bounds;        // by n-gram id
  std::vector<std::int64_t> counts;        // by n-gram id; zeros between uses
  std::vector<std::uint8_t> shared;        // by n-gram id: held by the output and a reference
  std::vector<std::uint8_t> sharedTokens;  // by token id: the same
  std::vector<std::int64_t> matches;       // by reference

  // An item far longer than the usual ones leaves its buffers to no later item.
  void releaseIfLarge() {
    constexpr std::size_t kTokensKept = 1 << 20;
    if (tokens.capacity() > kTokensKept) *this = ItemScratch();
  }
};

ItemScratch& threadScratch() {
  thread_local ItemScratch scratch;
  return scratch;
}

// Gives every distinct token of the item an id from 1 up, so that n-grams compare as small
// integers; open addressing with linear probing.
std::uint32_t internToken(ItemScratch& scratch, std::string_view token, std::uint64_t key) {
  const std::size_t mask = scratch.tokenSlots.size() - 1;
  for (std::size_t slot = slotOf(key, scratch.tokenSlots.size());; slot = (slot + 1) & mask) {
    std::uint32_t& id = scratch.tokenSlots[slot];
    if (id == 0) {
      scratch.distinct.push_back(token);
      scratch.distinctKeys.push_back(key);
      id = static_cast<std::uint32_t>(scratch.distinct.size());
      return id;
    }
    if (scratch.distinctKeys[id - 1] == key && scratch.distinct[id - 1] == token) return id;
  }
}

std::int64_t nGramTotal(std::size_t length, std::size_t order) {
  return length >= order ? static_cast<std::int64_t>(length - order + 1) : 0;
}

// The n-grams of the references and the output of one item, one order at a time, in the
// thread's scratch. Every distinct n-gram of the current order has an id from 1 to
// distinctCount(), the same in every sequence, so that counting an n-gram is indexing an
// array; only an n-gram that both the output and a reference hold adds to the statistics,
// and only such an n-gram can be the start of one of the next order that does, so the
// others take the id 0, which is never counted, and are not followed further.
class ItemNGrams {
 public:
  // The references are the TAB-separated fields of their text.
  ItemNGrams(ItemScratch& scratch, std::string_view references, std::string_view output) : s_(scratch) {
    s_.tokens.clear();
    s_.keys.clear();
    s_.starts.clear();
    const auto addSequence = [this](std::string_view text) {
      s_.starts.push_back(s_.tokens.size());
      support::forEachWord(text, [this, end = text.data() + text.size()](std::string_view token) {
        s_.tokens.push_back(token);
        s_.keys.push_back(tokenKey(token, end));
      });
    };
    for (std::size_t start = 0;;) {
      const std::size_t tab = references.find('\t', start);
      addSequence(references.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    addSequence(output);
    s_.starts.push_back(s_.tokens.size());

    s_.tokenSlots.assign(tableSizeFor(s_.tokens.size()), 0);
    s_.distinct.clear();
    s_.distinctKeys.clear();
    s_.tokenIds.resize(s_.tokens.size());
    for (std::size_t p = 0; p < s_.tokens.size(); ++p) s_.tokenIds[p] = internToken(s_, s_.tokens[p], s_.keys[p]);
    s_.nGrams.assign(s_.tokenIds.begin(), s_.tokenIds.end());
    distinct_ = static_cast<std::uint32_t>(s_.distinct.size());
  }

  std::size_t referenceCount() const { return s_.starts.size() - 2; }
  std::size_t outputIndex() const { return s_.starts.size() - 2; }
  std::uint32_t distinctCount() const { return distinct_; }
  // The token count of sequence `s` (a reference index, or outputIndex()).
  std::size_t length(std::size_t s) const { return s_.starts[s + 1] - s_.starts[s]; }

  // The ids of the n-grams of sequence `s`, in order.
  std::span<const std::uint32_t> nGramsOf(std::size_t s) const {
    const std::size_t count = length(s) >= order_ ? length(s) - order_ + 1 : 0;
    return std::span<const std::uint32_t>(s_.nGrams).subspan(s_.starts[s], count);
  }

  // From order n to n + 1, once the n-grams held by the output and a reference are marked
  // (markShared): the (n + 1)-gram at a position is the n-gram there followed by the token
  // n places on; each distinct pair of ids gets an id from 1 up (no pair packs to the free
  // key 0, as ids start at 1), but a pair of an n-gram or a token not so held gets 0.
  void nextOrder() {
    if (order_ == 1) s_.sharedTokens.assign(s_.shared.begin(), s_.shared.end());
    s_.pairKeys.assign(tableSizeFor(s_.tokenIds.size()), 0);
    s_.pairIds.resize(s_.pairKeys.size());
    const std::size_t mask = s_.pairKeys.size() - 1;
    std::uint32_t count = 0;
    for (std::size_t s = 0; s + 1 < s_.starts.size(); ++s) {
      const std::size_t end = s_.starts[s + 1];
      for (std::size_t p = s_.starts[s]; p + order_ < end; ++p) {
        const std::uint32_t token = s_.tokenIds[p + order_];
        if (!s_.shared[s_.nGrams[p]] || !s_.sharedTokens[token]) {
          s_.nGrams[p] = 0;
          continue;
        }
        const std::uint64_t key = (static_cast<std::uint64_t>(s_.nGrams[p]) << 32) | token;
        for (std::size_t slot = slotOf(key, s_.pairKeys.size());; slot = (slot + 1) & mask) {
          if (s_.pairKeys[slot] == 0) {
            s_.pairKeys[slot] = key;
            s_.pairIds[slot] = ++count;
            s_.nGrams[p] = count;
            break;
          }
          if (s_.pairKeys[slot] == key) {
            s_.nGrams[p] = s_.pairIds[slot];
            break;
          }
        }
      }
    }
    ++order_;
    distinct_ = count;
  }

  // How often each n-gram of the current order occurs in the output, by id; none is
  // marked shared yet.
  const std::vector<std::int64_t>& outputCounts() const {
    s_.outputCounts.assign(distinct_ + 1, 0);
    s_.shared.assign(distinct_ + 1, 0);
    for (const std::uint32_t id : nGramsOf(outputIndex())) ++s_.outputCounts[id];
    return s_.outputCounts;
  }

  // Marks an n-gram of the current order as held by the output and a reference.
  void markShared(std::uint32_t id) const { s_.shared[id] = 1; }

  // Calls onDistinct(id, count) once for every distinct n-gram of sequence `s` but those
  // of id 0.
  template <typename OnDistinct>
  void forEachDistinctNGram(std::size_t s, OnDistinct onDistinct) const {
    std::vector<std::int64_t>& counts = s_.counts;
    if (counts.size() < distinct_ + 1) counts.resize(distinct_ + 1, 0);
    const std::span<const std::uint32_t> nGrams = nGramsOf(s);
    for (const std::uint32_t id : nGrams) ++counts[id];
    counts[0] = 0;
    for (const std::uint32_t id : nGrams) {
      if (counts[id] == 0) continue;  // already reported, or of id 0
      onDistinct(id, counts[id]);
      counts[id] = 0;
    }
  }

  ItemScratch& scratch() const { return s_; }

 private:
  ItemScratch& s_;
  std::size_t order_ = 1;
  std::uint32_t distinct_ = 0;
};

// The sum over the distinct output n-grams of the current order of the least positive
// min(k, count in r) over the references r (k the n-gram's output count), 0 for an n-gram
// that no reference holds.
std::int64_t bleuClippedMatches(const ItemNGrams& item) {
  const std::vector<std::int64_t>& outputCounts = item.outputCounts();
  std::vector<std::int64_t>& bounds = item.scratch().bounds;
  bounds.assign(outputCounts.size(), 0);
  for (std::size_t r = 0; r < item.referenceCount(); ++r) {
    item.forEachDistinctNGram(r, [&](std::uint32_t id, std::int64_t count) {
      const std::int64_t v = std::min(outputCounts[id], count);
      if (v == 0) return;
      item.markShared(id);
      if (bounds[id] == 0 || v < bounds[id]) bounds[id] = v;
    });
  }
  std::int64_t matches = 0;
  for (const std::int64_t bound : bounds) matches += bound;
  return matches;
}

// The reference length nearest to the output length, the shorter one on a tie.
std::int64_t closestReferenceLength(const ItemNGrams& item) {
  const auto outputLength = static_cast<std::int64_t>(item.length(item.outputIndex()));
  // Whether length b is a strictly better choice than a.
  const auto better = [outputLength](std::int64_t a, std::int64_t b) {
    const std::int64_t distanceA = std::llabs(a - outputLength);
    const std::int64_t distanceB = std::llabs(b - outputLength);
    return distanceB < distanceA || (distanceB == distanceA && b < a);
  };
  auto best = static_cast<std::int64_t>(item.length(0));
  for (std::size_t r = 1; r < item.referenceCount(); ++r) {
    const auto length = static_cast<std::int64_t>(item.length(r));
    if (better(best, length)) best = length;
  }
  return best;
}

double gleuRatio(const GleuItemCounts& pair) {
  if (pair[1] == 0) return 1.0;
  return static_cast<double>(pair[0]) / static_cast<double>(pair[1]);
}

// The thread's scratch for the statistics of one item, given back when they are taken.
class ScratchInUse {
 public:
  ScratchInUse() : scratch_(threadScratch()) {}
  ~ScratchInUse() { scratch_.releaseIfLarge(); }
  ScratchInUse(const ScratchInUse&) = delete;
  ScratchInUse& operator=(const ScratchInUse&) = delete;
  ItemScratch& get() { return scratch_; }

 private:
  ItemScratch& scratch_;
};

}  // namespace

BleuItemCounts bleuItemCounts(std::string_view references, std::string_view output) {
  ScratchInUse scratch;
  ItemNGrams item(scratch.get(), references, output);
  BleuItemCounts counts{};
  for (std::size_t order = 1; order <= kMaxOrder; ++order) {
    if (order > 1) item.nextOrder();
    counts[order - 1] = bleuClippedMatches(item);
  }
  const auto c = static_cast<std::int64_t>(item.length(item.outputIndex()));
  counts[4] = closestReferenceLength(item);
  counts[5] = c;
  counts[6] = std::max<std::int64_t>(0, c - 1);
  counts[7] = std::max<std::int64_t>(0, c - 2);
  counts[8] = std::max<std::int64_t>(0, c - 3);
  return counts;
}

GleuItemCounts gleuItemCounts(std::string_view references, std::string_view output) {
  ScratchInUse scratch;
  ItemNGrams item(scratch.get(), references, output);
  // matches[r]: the clipped matches of orders 1 to 4 against reference r alone.
  std::vector<std::int64_t>& matches = scratch.get().matches;
  matches.assign(item.referenceCount(), 0);
  for (std::size_t order = 1; order <= kMaxOrder; ++order) {
    if (order > 1) item.nextOrder();
    const std::vector<std::int64_t>& outputCounts = item.outputCounts();
    for (std::size_t r = 0; r < item.referenceCount(); ++r) {
      item.forEachDistinctNGram(r, [&](std::uint32_t id, std::int64_t count) {
        const std::int64_t v = std::min(outputCounts[id], count);
        if (v > 0) item.markShared(id);
        matches[r] += v;
      });
    }
  }
  std::int64_t outputTotal = 0;
  for (std::size_t order = 1; order <= kMaxOrder; ++order) outputTotal += nGramTotal(item.length(item.outputIndex()), order);
  const auto pairOf = [&](std::size_t r) {
    std::int64_t referenceTotal = 0;
    for (std::size_t order = 1; order <= kMaxOrder; ++order) referenceTotal += nGramTotal(item.length(r), order);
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
