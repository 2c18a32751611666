#include "vantu/analysis/featuroid_aggregation.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "support/fatal.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

template <typename T>
std::vector<T> newestFirst(const std::vector<T>& oldestFirst) {
  return std::vector<T>(oldestFirst.rbegin(), oldestFirst.rend());
}

constexpr int kFirstNumberBits = 6;
// The most slots a table has: their numbers fill the 32 bits of a slot.
constexpr int kLargestNumberBits = 32;
constexpr std::size_t kSlotsAhead = 16;
constexpr std::size_t kEntriesAhead = 8;
constexpr std::size_t kItemsAhead = 16;
// The unary factors of at most this many items routed at a time.
constexpr std::size_t kUnaryBatchSize = 8192;

}  // namespace

// ---- the table ----

std::size_t ExistentialTable::slotOf(const FeaturoidKey& key, std::uint64_t hash) const {
  const std::size_t mask = slotCount_ - 1;
  const std::uint32_t check = checkOf(hash);
  std::size_t slot = hash & mask;
  while (slots_[slot] != 0) {
    if ((slots_[slot] & ~numberMask()) == check && entries_[numberIn(slots_[slot])].key == key) return slot;
    slot = (slot + 1) & mask;
  }
  return slot;
}

void ExistentialTable::prefetchEntry(std::uint64_t hash) const {
  if (slotCount_ == 0) return;
  const std::size_t mask = slotCount_ - 1;
  const std::uint32_t check = checkOf(hash);
  for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if ((slots_[slot] & ~numberMask()) == check) {
      __builtin_prefetch(&entries_[numberIn(slots_[slot])]);
      return;
    }
  }
}

// The slots made anew from the entries, the old ones gone first: the table never holds
// two sets of slots at once.
void ExistentialTable::grow() {
  numberBits_ = slotCount_ == 0 ? kFirstNumberBits : numberBits_ + 1;
  slots_ = {};
  slotCount_ = std::size_t{1} << numberBits_;
  slots_ = support::largeArray<std::uint32_t>(slotCount_);
  std::fill_n(slots_.get(), slotCount_, 0);
  const std::size_t mask = slotCount_ - 1;
  // The new slots lie anywhere: each fetched some entries ahead.
  std::array<std::uint64_t, kSlotsAhead> hashes{};
  const auto fetchAhead = [&](std::size_t number) {
    hashes[number % kSlotsAhead] = featuroidKeyHash(entries_[number].key);
    __builtin_prefetch(&slots_[hashes[number % kSlotsAhead] & mask], 1);
  };
  for (std::size_t number = 0; number < std::min(kSlotsAhead, entries_.size()); ++number) fetchAhead(number);
  for (std::size_t number = 0; number < entries_.size(); ++number) {
    const std::uint64_t hash = hashes[number % kSlotsAhead];
    if (number + kSlotsAhead < entries_.size()) fetchAhead(number + kSlotsAhead);
    std::size_t at = hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = checkOf(hash) | static_cast<std::uint32_t>(number + 1);
  }
}

void ExistentialTable::add(const FeaturoidKey& key, std::uint64_t hash, double rank, double score) {
  if ((entries_.size() + 1) * 4 > slotCount_ * 3 && numberBits_ < kLargestNumberBits) grow();
  const std::size_t slot = slotOf(key, hash);
  if (slots_[slot] != 0) {
    Entry& stored = entries_[numberIn(slots_[slot])];
    if (stored.count == UINT32_MAX) {
      throw VantuException(failure::OtherException{"a feature occurs more than " + std::to_string(UINT32_MAX) +
                                                   " times"});
    }
    stored.rankSum = rank + stored.rankSum;
    stored.scoreSum = score + stored.scoreSum;
    ++stored.count;
    return;
  }
  if (entries_.size() == UINT32_MAX - 1) {
    throw VantuException(failure::OtherException{"more than " + std::to_string(UINT32_MAX - 1) +
                                                 " distinct features to rank"});
  }
  entries_.push_back(Entry{key, 1, rank, score});
  slots_[slot] = checkOf(hash) | static_cast<std::uint32_t>(entries_.size());
}

std::optional<std::uint32_t> ExistentialTable::find(const FeaturoidKey& key, std::uint64_t hash) const {
  if (slotCount_ == 0) return std::nullopt;
  const std::uint32_t slot = slots_[slotOf(key, hash)];
  if (slot == 0) return std::nullopt;
  return numberIn(slot);
}

// ---- numerical lists ----

void NumericalLists::add(double rank, double score, const NumericalObservation& observation) {
  ranks.push_back(rank);
  scores.push_back(score);
  lengths.push_back(observation.length);
  if (!observation.value) {
    everyFieldANumber = false;
    values = {};
  } else if (everyFieldANumber) {
    values.push_back(*observation.value);
  }
}

FeaturoidAggregate NumericalLists::aggregate() const {
  if (!everyFieldANumber) return LengthAggregate{newestFirst(ranks), newestFirst(scores), newestFirst(lengths)};
  return NumericalValueAggregate{newestFirst(ranks), newestFirst(scores), newestFirst(lengths), newestFirst(values)};
}

// ---- the aggregation ----

FeaturoidAggregation::FeaturoidAggregation(unsigned shards)
    : shards_(std::max(shards, 1u)), shardChoice_(static_cast<std::uint32_t>(shards_.size())) {}

// The items are taken a batch at a time, and each batch is cut into one run of
// consecutive items per shard; each run lists the occurrences of every shard in item
// order, and each shard then takes its occurrences run after run, so every shard sees
// its featuroids in item order, and every occurrence is routed once. The shards take
// one batch while the runs route the next, each shard on the same thread in every batch,
// where its tables stay in the caches.
void FeaturoidAggregation::addUnary(const ItemCuts& cuts, std::span<const RankedItem> items,
                                    const BlackBoxDebuggingOptions& options, support::OrderedTasks& tasks) {
  const std::size_t shards = shards_.size();
  const std::size_t runs = shards;
  const std::size_t batches = (items.size() + kUnaryBatchSize - 1) / kUnaryBatchSize;
  if (batches == 0) return;
  scratch_.resize(runs);
  for (RoutedBatch& batch : routed_) {
    batch.routes.resize(runs * shards);
    batch.numericalRoutes.resize(runs * shards);
  }
  const auto batchItems = [&](std::size_t k) {
    return items.subspan(k * kUnaryBatchSize, std::min(kUnaryBatchSize, items.size() - k * kUnaryBatchSize));
  };
  const auto route = [&](std::size_t k, std::size_t r) {
    routeRun(cuts, batchItems(k), r, runs, options, routed_[k % 2]);
  };
  routed_[0].scores.resize(batchItems(0).size());
  tasks.run(runs, [&](std::size_t r) { route(0, r); });
  for (std::size_t k = 0; k < batches; ++k) {
    const std::size_t routing = k + 1 < batches ? runs : 0;
    if (routing > 0) routed_[(k + 1) % 2].scores.resize(batchItems(k + 1).size());
    tasks.runPinned(shards, shards + routing, [&](std::size_t t) {
      if (t < shards) {
        addRoutes(t, runs, batchItems(k), routed_[k % 2]);
      } else {
        route(k + 1, t - shards);
      }
    });
  }
  // The routes go before the tables are tested, when memory holds the most.
  routed_ = {};
}

// The occurrences of run `r` of the batch's items, and their scores (the batch's scores
// already of the batch's size).
void FeaturoidAggregation::routeRun(const ItemCuts& cuts, std::span<const RankedItem> items, std::size_t r,
                                    std::size_t runs, const BlackBoxDebuggingOptions& options, RoutedBatch& batch) {
  const std::size_t shards = shards_.size();
  for (std::size_t s = 0; s < shards; ++s) {
    batch.routes[r * shards + s].occurrences.clear();
    batch.numericalRoutes[r * shards + s].clear();
  }
  const std::size_t end = items.size() * (r + 1) / runs;
  for (std::size_t i = items.size() * r / runs; i < end; ++i) {
    // The items come in rank order, scattered over the cuts.
    if (i + kItemsAhead < end) cuts.prefetchPlace(items[i + kItemsAhead].item);
    if (i + kItemsAhead / 2 < end) cuts.prefetchFields(items[i + kItemsAhead / 2].item);
    const auto place = static_cast<std::uint32_t>(i);
    batch.scores[i] = cuts.score(items[i].item);
    forEachUnaryLineFactor(
        cuts, items[i].item, options, scratch_[r],
        [&](const FeaturoidKey& key) {
          batch.routes[r * shards + shardOf(featuroidKeyHash(key))].occurrences.push_back(Occurrence{key, place});
        },
        [&](NamespaceId ns, const NumericalObservation& observation) {
          batch.numericalRoutes[r * shards + shardOfNamespace(ns)].push_back(NumericalOccurrence{ns, place, observation});
        });
  }
}

// Shard `s` takes its occurrences of the batch, run after run.
void FeaturoidAggregation::addRoutes(std::size_t s, std::size_t runs, std::span<const RankedItem> items,
                                     const RoutedBatch& batch) {
  const std::size_t shards = shards_.size();
  FeaturoidShard& shard = shards_[s];
  for (std::size_t r = 0; r < runs; ++r) {
    const std::vector<Occurrence>& route = batch.routes[r * shards + s].occurrences;
    // Slots and entries are far apart in memory: fetched some adds ahead.
    std::array<std::uint64_t, kSlotsAhead> hashes{};
    for (std::size_t k = 0; k < std::min(kSlotsAhead, route.size()); ++k) {
      hashes[k] = featuroidKeyHash(route[k].key);
      shard.unary.prefetchSlot(hashes[k]);
    }
    for (std::size_t k = 0; k < route.size(); ++k) {
      const std::uint64_t hash = hashes[k % kSlotsAhead];
      if (k + kSlotsAhead < route.size()) {
        hashes[k % kSlotsAhead] = featuroidKeyHash(route[k + kSlotsAhead].key);
        shard.unary.prefetchSlot(hashes[k % kSlotsAhead]);
      }
      if (k + kEntriesAhead < route.size()) shard.unary.prefetchEntry(hashes[(k + kEntriesAhead) % kSlotsAhead]);
      const Occurrence& occurrence = route[k];
      shard.unary.add(occurrence.key, hash, items[occurrence.item].rank, batch.scores[occurrence.item]);
    }
    for (const NumericalOccurrence& occurrence : batch.numericalRoutes[r * shards + s]) {
      shard.numerical[occurrence.ns].add(items[occurrence.item].rank, batch.scores[occurrence.item],
                                         occurrence.observation);
    }
  }
}

// Each run lists the paired factors of its items; a pair goes to the shard of its first
// factor's place, which takes the runs' items in order. Runs and shards keep to their
// threads from batch to batch.
void FeaturoidAggregation::addCartesian(const ItemCuts& cuts, std::span<const RankedItem> items,
                                        const PairedFactors& paired, const BlackBoxDebuggingOptions& options,
                                        support::OrderedTasks& tasks) {
  const std::size_t shards = shards_.size();
  const std::size_t runs = shards;
  pairedPlaces_.resize(runs);
  pairedEnds_.resize(runs);
  scratch_.resize(runs);
  const auto runBegin = [&](std::size_t r) { return items.size() * r / runs; };
  tasks.runPinned(runs, runs, [&](std::size_t r) {
    std::vector<std::uint32_t>& places = pairedPlaces_[r];
    places.clear();
    pairedEnds_[r].clear();
    std::vector<std::uint32_t> item;
    for (std::size_t i = runBegin(r); i < runBegin(r + 1); ++i) {
      pairedFactorsOf(
          cuts, items[i].item, options, scratch_[r], [&](const FeaturoidKey& key) { return paired.placeOf(key); },
          item);
      places.insert(places.end(), item.begin(), item.end());
      pairedEnds_[r].push_back(places.size());
    }
  });
  tasks.runPinned(shards, shards, [&](std::size_t s) {
    ExistentialTable& table = shards_[s].cartesian;
    for (std::size_t r = 0; r < runs; ++r) {
      std::size_t begin = 0;
      for (std::size_t i = runBegin(r), k = 0; i < runBegin(r + 1); ++i, ++k) {
        const std::size_t end = pairedEnds_[r][k];
        const std::uint32_t* const places = pairedPlaces_[r].data();
        const double rank = items[i].rank;
        const double score = cuts.score(items[i].item);
        for (std::size_t a = begin; a < end; ++a) {
          if (places[a] % shards != s) continue;
          for (std::size_t b = a + 1; b < end; ++b) {
            const FeaturoidKey key = cartesianKey(places[a], places[b]);
            table.add(key, featuroidKeyHash(key), rank, score);
          }
        }
        begin = end;
      }
    }
  });
}

// ---- the paired factors ----

PairedFactors::PairedFactors(const FeaturoidAggregation& aggregation, const FrequencyThreshold& threshold,
                             const FeaturoidOrder& order)
    : aggregation_(&aggregation), placeOfEntry_(aggregation.shardCount()) {
  struct Candidate {
    FeaturoidKey ordered;
    std::uint32_t shard;
    std::uint32_t entry;
  };
  std::vector<Candidate> candidates;
  for (std::size_t s = 0; s < aggregation.shardCount(); ++s) {
    const ExistentialTable& table = aggregation.shard(s).unary;
    placeOfEntry_[s].assign(table.size(), kNotPaired);
    for (std::uint32_t e = 0; e < table.size(); ++e) {
      if (threshold.reachedBy(table.entry(e).count)) {
        candidates.push_back(Candidate{order.inOrder(table.entry(e).key), static_cast<std::uint32_t>(s), e});
      }
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.ordered < b.ordered; });
  inOrder_.reserve(candidates.size());
  for (const Candidate& candidate : candidates) {
    placeOfEntry_[candidate.shard][candidate.entry] = static_cast<std::uint32_t>(inOrder_.size());
    inOrder_.push_back(candidate.ordered);
  }
}

std::optional<std::uint32_t> PairedFactors::placeOf(const FeaturoidKey& unaryKey) const {
  const std::uint64_t hash = featuroidKeyHash(unaryKey);
  const std::size_t s = aggregation_->shardOf(hash);
  const std::optional<std::uint32_t> entry = aggregation_->shard(s).unary.find(unaryKey, hash);
  if (!entry) return std::nullopt;
  const std::uint32_t place = placeOfEntry_[s][*entry];
  if (place == kNotPaired) return std::nullopt;
  return place;
}

}  // namespace vantu
