#pragma once

// The featuroid aggregation of the worst-features ranking: every line factor of every
// ranked item merged into the one aggregate of its featuroid, over the whole run.
//
// Items are added in rank order. A word-like featuroid sums the ranks and scores of its
// occurrences (each new term added to the sum so far) and counts them; a numerical one
// lists the rank, score, length and value of each, and drops the values for good once a
// field is no number. So every aggregate is mergeAggregates(newest, ... (second, first)),
// as the featuroid map has it, its lists newest first.
//
// The featuroids are spread over shards, each shard flat tables that add their
// featuroids' occurrences in item order: the shards fill on separate threads, and the
// aggregates are the same whatever the number of shards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "support/block_vector.hpp"
#include "support/fast_remainder.hpp"
#include "support/large_arrays.hpp"
#include "support/ordered_tasks.hpp"
#include "vantu/analysis/featuroid_keys.hpp"
#include "vantu/analysis/frequency_threshold.hpp"
#include "vantu/analysis/item_cuts.hpp"
#include "vantu/analysis/item_ranking.hpp"
#include "vantu/analysis/line_factors.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// The word-like featuroids of one shard: keys to their sums, in an open-addressed table
// over entries that lie in blocks in the order of their first occurrence.
class ExistentialTable {
 public:
  struct Entry {
    FeaturoidKey key;
    std::uint32_t count;
    double rankSum;
    double scoreSum;
  };

  // One more occurrence of the key's featuroid; `hash` is featuroidKeyHash(key). A count
  // beyond 32 bits is an error naming the limit.
  void add(const FeaturoidKey& key, std::uint64_t hash, double rank, double score);

  // Brings the slot of a key with this hash nearer, and a little later the entry that
  // its slots point to (the first with the hash's check), for an add to come.
  void prefetchSlot(std::uint64_t hash) const {
    if (slotCount_ != 0) __builtin_prefetch(&slots_[hash & (slotCount_ - 1)]);
  }
  void prefetchEntry(std::uint64_t hash) const;

  // The number of the key's entry (in the order of first occurrence), if it has one.
  std::optional<std::uint32_t> find(const FeaturoidKey& key, std::uint64_t hash) const;
  const Entry& entry(std::uint32_t number) const { return entries_[number]; }
  std::size_t size() const { return entries_.size(); }

  // Calls take(entry) for every entry in the order of their numbers, and empties the
  // table block by block, so that what `take` keeps can grow while the table shrinks.
  template <typename Take>
  void drain(Take take) {
    slots_ = {};
    slotCount_ = 0;
    numberBits_ = 0;
    entries_.drain(take);
  }

 private:
  // A slot: the entry's number plus one in its low numberBits_ bits (as many as number
  // the slots), and above them the top bits of the hash's upper half (which neither the
  // slot's place nor, for a power of two of shards, the shard chose); 0 when empty. The
  // table holds fewer entries than slots, so every number fits.
  std::uint32_t numberMask() const { return static_cast<std::uint32_t>((std::uint64_t{1} << numberBits_) - 1); }
  std::uint32_t numberIn(std::uint32_t slot) const { return (slot & numberMask()) - 1; }
  std::uint32_t checkOf(std::uint64_t hash) const {
    return static_cast<std::uint32_t>(hash >> 32) & ~numberMask();
  }
  std::size_t slotOf(const FeaturoidKey& key, std::uint64_t hash) const;
  void grow();

  support::BlockVector<Entry> entries_;
  support::LargeArray<std::uint32_t> slots_;
  std::size_t slotCount_ = 0;
  int numberBits_ = 0;  // log2 of the number of slots
};

// A numerical featuroid's lists, oldest first.
struct NumericalLists {
  std::vector<double> ranks;
  std::vector<double> scores;
  std::vector<std::int64_t> lengths;
  std::vector<double> values;
  bool everyFieldANumber = true;

  void add(double rank, double score, const NumericalObservation& observation);
  // The aggregate, its lists newest first.
  FeaturoidAggregate aggregate() const;
};

struct FeaturoidShard {
  ExistentialTable unary;
  ExistentialTable cartesian;
  std::map<NamespaceId, NumericalLists> numerical;
};

class PairedFactors;

class FeaturoidAggregation {
 public:
  // With `shards` shards (at least one).
  explicit FeaturoidAggregation(unsigned shards);

  std::size_t shardCount() const { return shards_.size(); }
  FeaturoidShard& shard(std::size_t s) { return shards_[s]; }
  const FeaturoidShard& shard(std::size_t s) const { return shards_[s]; }
  // The shard of a word-like unary featuroid, and of a numerical one.
  std::size_t shardOf(std::uint64_t hash) const {
    return shardChoice_.remainder(static_cast<std::uint32_t>(hash >> 32));
  }
  std::size_t shardOfNamespace(NamespaceId ns) const { return ns % shards_.size(); }

  // Adds the unary line factors of the items, item after item, each factor with its
  // item's rank and score; on the threads of `tasks`.
  void addUnary(const ItemCuts& cuts, std::span<const RankedItem> items, const BlackBoxDebuggingOptions& options,
                support::OrderedTasks& tasks);
  // The same for the Cartesian line factors: every pair of the item's paired factors.
  void addCartesian(const ItemCuts& cuts, std::span<const RankedItem> items, const PairedFactors& paired,
                    const BlackBoxDebuggingOptions& options, support::OrderedTasks& tasks);

 private:
  struct Occurrence {
    FeaturoidKey key;
    std::uint32_t item;  // its place in the items added
  };
  struct NumericalOccurrence {
    NamespaceId ns;
    std::uint32_t item;
    NumericalObservation observation;
  };

  // The occurrences that a run gives a shard. Each route's own cache line holds its ends,
  // which its run moves at every occurrence: no two runs write to one line.
  struct alignas(64) Route {
    std::vector<Occurrence> occurrences;
  };

  // What a batch of items gives each shard, by run of items and then by shard, and the
  // scores of its items in their order.
  struct RoutedBatch {
    std::vector<Route> routes;
    std::vector<std::vector<NumericalOccurrence>> numericalRoutes;
    std::vector<double> scores;
  };

  void routeRun(const ItemCuts& cuts, std::span<const RankedItem> items, std::size_t r, std::size_t runs,
                const BlackBoxDebuggingOptions& options, RoutedBatch& batch);
  void addRoutes(std::size_t s, std::size_t runs, std::span<const RankedItem> items, const RoutedBatch& batch);

  std::vector<FeaturoidShard> shards_;
  support::FastRemainder shardChoice_;
  std::array<RoutedBatch, 2> routed_;  // the batch being added, the next being routed
  // The paired factors of the items, by run: their places one item after the other.
  std::vector<std::vector<std::uint32_t>> pairedPlaces_;
  std::vector<std::vector<std::size_t>> pairedEnds_;
  std::vector<LineFactorScratch> scratch_;  // by run
};

// The existential factors that --cartesian pairs: the word-like unary featuroids that
// reach a threshold, each with its place in the factor order.
class PairedFactors {
 public:
  PairedFactors(const FeaturoidAggregation& aggregation, const FrequencyThreshold& threshold,
                const FeaturoidOrder& order);

  std::size_t size() const { return inOrder_.size(); }
  // The place of a unary featuroid's factor, when it is paired.
  std::optional<std::uint32_t> placeOf(const FeaturoidKey& unaryKey) const;
  // The keys in order of the paired factors, by place.
  const std::vector<FeaturoidKey>& keysInOrder() const { return inOrder_; }

 private:
  static constexpr std::uint32_t kNotPaired = UINT32_MAX;

  const FeaturoidAggregation* aggregation_;
  std::vector<std::vector<std::uint32_t>> placeOfEntry_;  // by shard, by entry number
  std::vector<FeaturoidKey> inOrder_;
};

}  // namespace vantu
