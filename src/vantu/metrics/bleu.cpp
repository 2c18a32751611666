#include "vantu/metrics/bleu.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <vector>

#include "support/thread_scratch.hpp"
#include "vantu/metrics/bleu_ngrams.hpp"

namespace vantu {
namespace {

using bleu_detail::appendTokens;
using bleu_detail::holdReferences;
using bleu_detail::ItemNGrams;
using bleu_detail::ItemScratch;
using bleu_detail::kMaxOrder;
using bleu_detail::pairOf;
using bleu_detail::ReferenceNGrams;
using bleu_detail::ReferenceTokens;
using bleu_detail::zeroed;

// The buffers of the statistics of one item: those of its n-grams and the metrics' own.
// Each thread has its own, kept from item to item (cleared, not freed), so that items
// allocate nothing once they fit.
struct StatisticsScratch {
  ItemScratch grams;                    // those of the n-gram counting
  std::size_t outputsOfReferences = 0;  // BLEU statistics taken against the references held
  bool severalOutputsBefore = false;    // against the references held before them
  std::vector<std::uint32_t> heldLive;  // the output positions whose n-gram of the current order the held references hold
  std::vector<std::uint32_t> bounds;    // by n-gram id
  std::vector<std::int64_t> matches;    // by reference

  // An item far longer than the usual ones leaves its buffers to no later item.
  void releaseIfLarge() {
    constexpr std::size_t kTokensKept = 1 << 20;
    if (grams.tokenIds.capacity() > kTokensKept) *this = StatisticsScratch();
  }
};

std::int64_t nGramTotal(std::size_t length, std::size_t order) {
  return length >= order ? static_cast<std::int64_t>(length - order + 1) : 0;
}

// A bound lowered to `v` where v is positive and below it; 0 is no bound yet.
void lowerBound(std::uint32_t& bound, std::uint32_t v) {
  if (v > 0 && (bound == 0 || v < bound)) bound = v;
}

// The sum over the distinct output n-grams of the current order of the least positive
// min(k, count in r) over the references r (k the n-gram's output count), 0 for an n-gram
// that no reference holds; the bounds are kept in `buffer`, the thread's.
std::int64_t bleuClippedMatches(const ItemNGrams& item, std::vector<std::uint32_t>& buffer) {
  if (item.referenceCount() == 1) {  // the usual case: the least over one reference is its count
    std::int64_t matches = 0;
    item.forEachMatch([&matches](std::size_t, std::uint32_t, std::uint32_t v) { matches += v; });
    return matches;
  }
  const std::span<std::uint32_t> bounds = zeroed(buffer, item.distinctCount() + 1);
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
// the outputs after it; `live` is a buffer of the thread's.
BleuItemCounts countsAgainstHeldReferences(ItemScratch& s, std::vector<std::uint32_t>& live,
                                           std::string_view references, bool held, std::string_view output) {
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
  ScratchInUse() : scratch_(support::threadScratch<StatisticsScratch>()) {}
  ~ScratchInUse() { scratch_.releaseIfLarge(); }
  ScratchInUse(const ScratchInUse&) = delete;
  ScratchInUse& operator=(const ScratchInUse&) = delete;
  StatisticsScratch& get() { return scratch_; }

 private:
  StatisticsScratch& scratch_;
};

}  // namespace

// An item's references are gone through along with its output, unless several outputs
// are scored against them: their n-grams are then kept for all of them. The first output
// of an item has several after it where the item before had.
BleuItemCounts bleuItemCounts(std::string_view references, std::string_view output) {
  ScratchInUse scratch;
  StatisticsScratch& s = scratch.get();
  const bool held = s.grams.references.holds(references);
  if (!held) {
    s.severalOutputsBefore = s.outputsOfReferences > 1;
    s.outputsOfReferences = 0;
  }
  ++s.outputsOfReferences;
  if (s.outputsOfReferences > 1 || s.severalOutputsBefore) {
    return countsAgainstHeldReferences(s.grams, s.heldLive, references, held, output);
  }
  ItemNGrams item(s.grams, references, held, output);
  BleuItemCounts counts{};
  for (std::size_t order = 1; order <= kMaxOrder; ++order) {
    if (order > 1) item.nextOrder();
    counts[order - 1] = bleuClippedMatches(item, s.bounds);
  }
  fillLengths(counts, s.grams.references.starts, item.outputLength());
  return counts;
}

GleuItemCounts gleuItemCounts(std::string_view references, std::string_view output) {
  ScratchInUse scratch;
  StatisticsScratch& s = scratch.get();
  ItemNGrams item(s.grams, references, s.grams.references.holds(references), output);
  // matches[r]: the clipped matches of orders 1 to 4 against reference r alone.
  std::vector<std::int64_t>& matches = s.matches;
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
