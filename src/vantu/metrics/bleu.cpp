#include "vantu/metrics/bleu.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <stdexcept>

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

// Gives every distinct token of one item an id from 1 up, so that n-grams compare as
// small integers instead of strings. An open-addressing hash table with linear probing:
// a slot holds an id, 0 when free.
class TokenInterner {
 public:
  explicit TokenInterner(std::size_t tokenCount) : slots_(tableSizeFor(tokenCount), 0) {}

  std::uint32_t idOf(const std::string& token) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>{}(token) & mask;; slot = (slot + 1) & mask) {
      std::uint32_t& id = slots_[slot];
      if (id == 0) {
        distinct_.push_back(&token);
        id = static_cast<std::uint32_t>(distinct_.size());
        return id;
      }
      if (*distinct_[id - 1] == token) return id;
    }
  }
  std::uint32_t distinctCount() const { return static_cast<std::uint32_t>(distinct_.size()); }

 private:
  std::vector<std::uint32_t> slots_;
  std::vector<const std::string*> distinct_;  // the token of id k at k - 1
};

// Gives every distinct pair of ids an id from 1 up (the same table, keyed by the pair
// packed into 64 bits; no pair packs to 0, as ids start at 1).
class PairInterner {
 public:
  explicit PairInterner(std::size_t pairCount) : keys_(tableSizeFor(pairCount), 0), ids_(keys_.size(), 0) {}

  std::uint32_t idOf(std::uint32_t first, std::uint32_t second) {
    const std::uint64_t key = (static_cast<std::uint64_t>(first) << 32) | second;
    const std::size_t mask = keys_.size() - 1;
    // Multiplicative (Fibonacci) hashing: the high bits of the product mix all key bits.
    const auto hash = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      if (keys_[slot] == 0) {
        keys_[slot] = key;
        ids_[slot] = ++count_;
        return count_;
      }
      if (keys_[slot] == key) return ids_[slot];
    }
  }
  std::uint32_t distinctCount() const { return count_; }

 private:
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> ids_;
  std::uint32_t count_ = 0;
};

std::int64_t nGramTotal(std::size_t length, std::size_t order) {
  return length >= order ? static_cast<std::int64_t>(length - order + 1) : 0;
}

// The n-grams of the references and the output of one item, one order at a time. Every
// distinct n-gram of the current order has an id from 1 to distinctCount(), the same in
// every sequence, so that counting an n-gram is indexing an array.
class ItemNGrams {
 public:
  ItemNGrams(std::span<const TokenSequence> references, const TokenSequence& output) {
    std::size_t tokenCount = output.size();
    for (const TokenSequence& reference : references) tokenCount += reference.size();
    TokenInterner interner(tokenCount);
    ids_.reserve(tokenCount);
    starts_.reserve(references.size() + 2);
    const auto add = [&](const TokenSequence& tokens) {
      starts_.push_back(ids_.size());
      for (const std::string& token : tokens) ids_.push_back(interner.idOf(token));
    };
    for (const TokenSequence& reference : references) add(reference);
    add(output);
    starts_.push_back(ids_.size());
    nGrams_ = ids_;
    distinct_ = interner.distinctCount();
  }

  std::size_t referenceCount() const { return starts_.size() - 2; }
  std::size_t outputIndex() const { return starts_.size() - 2; }
  std::size_t order() const { return order_; }
  std::uint32_t distinctCount() const { return distinct_; }

  // The ids of the n-grams of sequence `s` (a reference index, or outputIndex()), in order.
  std::span<const std::uint32_t> nGramsOf(std::size_t s) const {
    const std::size_t length = starts_[s + 1] - starts_[s];
    const std::size_t count = length >= order_ ? length - order_ + 1 : 0;
    return std::span<const std::uint32_t>(nGrams_).subspan(starts_[s], count);
  }

  // From order n to n + 1: the (n + 1)-gram at a position is the n-gram there followed by
  // the token n places on.
  void nextOrder() {
    PairInterner interner(ids_.size());
    for (std::size_t s = 0; s + 1 < starts_.size(); ++s) {
      const std::size_t end = starts_[s + 1];
      for (std::size_t p = starts_[s]; p + order_ < end; ++p) nGrams_[p] = interner.idOf(nGrams_[p], ids_[p + order_]);
    }
    ++order_;
    distinct_ = interner.distinctCount();
  }

 private:
  std::vector<std::uint32_t> ids_;        // the token ids of all sequences, one after the other
  std::vector<std::size_t> starts_;      // where each sequence starts, then the end of the last
  std::vector<std::uint32_t> nGrams_;    // the id of the n-gram of the current order at each position
  std::size_t order_ = 1;
  std::uint32_t distinct_ = 0;
};

// How often each n-gram id occurs in a sequence, by id.
std::vector<std::int64_t> countById(std::span<const std::uint32_t> nGrams, std::uint32_t distinct) {
  std::vector<std::int64_t> counts(distinct + 1, 0);
  for (std::uint32_t id : nGrams) ++counts[id];
  return counts;
}

// Calls onDistinct(id, count) once for every distinct n-gram of the sequence; `scratch`
// holds zeros by id on entry and on return.
template <typename OnDistinct>
void forEachDistinctNGram(std::span<const std::uint32_t> nGrams, std::vector<std::int64_t>& scratch,
                          OnDistinct onDistinct) {
  for (std::uint32_t id : nGrams) ++scratch[id];
  for (std::uint32_t id : nGrams) {
    if (scratch[id] == 0) continue;  // already reported
    onDistinct(id, scratch[id]);
    scratch[id] = 0;
  }
}

// The sum over the distinct output n-grams of the current order of the least positive
// min(k, count in r) over the references r (k the n-gram's output count), 0 for an n-gram
// that no reference holds.
std::int64_t bleuClippedMatches(const ItemNGrams& item) {
  const std::vector<std::int64_t> outputCounts = countById(item.nGramsOf(item.outputIndex()), item.distinctCount());
  std::vector<std::int64_t> bounds(outputCounts.size(), 0);
  std::vector<std::int64_t> scratch(outputCounts.size(), 0);
  for (std::size_t r = 0; r < item.referenceCount(); ++r) {
    forEachDistinctNGram(item.nGramsOf(r), scratch, [&](std::uint32_t id, std::int64_t count) {
      const std::int64_t v = std::min(outputCounts[id], count);
      if (v > 0 && (bounds[id] == 0 || v < bounds[id])) bounds[id] = v;
    });
  }
  std::int64_t matches = 0;
  for (std::int64_t bound : bounds) matches += bound;
  return matches;
}

std::int64_t closestReferenceLength(std::span<const TokenSequence> references,
                                    std::int64_t outputLength) {
  // Whether length b is a strictly better choice than a.
  const auto better = [outputLength](std::int64_t a, std::int64_t b) {
    const std::int64_t distanceA = std::llabs(a - outputLength);
    const std::int64_t distanceB = std::llabs(b - outputLength);
    return distanceB < distanceA || (distanceB == distanceA && b < a);
  };
  std::int64_t best = static_cast<std::int64_t>(references.front().size());
  for (const TokenSequence& reference : references.subspan(1)) {
    const auto length = static_cast<std::int64_t>(reference.size());
    if (better(best, length)) best = length;
  }
  return best;
}

void requireReferences(std::span<const TokenSequence> references) {
  if (references.empty()) throw std::invalid_argument("n-gram statistics need at least one reference");
}

double gleuRatio(const GleuItemCounts& pair) {
  if (pair[1] == 0) return 1.0;
  return static_cast<double>(pair[0]) / static_cast<double>(pair[1]);
}

}  // namespace

BleuItemCounts bleuItemCounts(std::span<const TokenSequence> references,
                              const TokenSequence& output) {
  requireReferences(references);
  ItemNGrams item(references, output);
  BleuItemCounts counts{};
  for (std::size_t order = 1; order <= kMaxOrder; ++order) {
    if (order > 1) item.nextOrder();
    counts[order - 1] = bleuClippedMatches(item);
  }
  const auto c = static_cast<std::int64_t>(output.size());
  counts[4] = closestReferenceLength(references, c);
  counts[5] = c;
  counts[6] = std::max<std::int64_t>(0, c - 1);
  counts[7] = std::max<std::int64_t>(0, c - 2);
  counts[8] = std::max<std::int64_t>(0, c - 3);
  return counts;
}

GleuItemCounts gleuItemCounts(std::span<const TokenSequence> references,
                              const TokenSequence& output) {
  requireReferences(references);
  // matches[r]: the clipped matches of orders 1 to 4 against reference r alone.
  std::vector<std::int64_t> matches(references.size(), 0);
  ItemNGrams item(references, output);
  for (std::size_t order = 1; order <= kMaxOrder; ++order) {
    if (order > 1) item.nextOrder();
    const std::vector<std::int64_t> outputCounts = countById(item.nGramsOf(item.outputIndex()), item.distinctCount());
    std::vector<std::int64_t> scratch(outputCounts.size(), 0);
    for (std::size_t r = 0; r < references.size(); ++r) {
      forEachDistinctNGram(item.nGramsOf(r), scratch, [&](std::uint32_t id, std::int64_t count) {
        matches[r] += std::min(outputCounts[id], count);
      });
    }
  }
  std::int64_t outputTotal = 0;
  for (std::size_t order = 1; order <= kMaxOrder; ++order) outputTotal += nGramTotal(output.size(), order);
  const auto pairOf = [&](std::size_t r) {
    std::int64_t referenceTotal = 0;
    for (std::size_t order = 1; order <= kMaxOrder; ++order) referenceTotal += nGramTotal(references[r].size(), order);
    return GleuItemCounts{matches[r], std::max(referenceTotal, outputTotal)};
  };

  GleuItemCounts current = pairOf(0);
  for (std::size_t r = 1; r < references.size(); ++r) {
    const GleuItemCounts candidate = pairOf(r);
    if (gleuRatio(current) <= gleuRatio(candidate)) current = candidate;
  }
  return current;
}

}  // namespace vantu
