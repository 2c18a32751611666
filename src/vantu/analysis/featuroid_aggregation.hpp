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
// The featuroids are spread over shards by their keys' hashes, each shard a flat table
// that adds its featuroids' occurrences in item order: the shards fill on separate
// threads, and the aggregates are the same whatever the number of shards.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "support/byte_key_map.hpp"
#include "support/ordered_tasks.hpp"
#include "vantu/analysis/featuroid_keys.hpp"
#include "vantu/analysis/line_factors.hpp"
#include "vantu/features/featuroid_map.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// The featuroids of one shard: the word-like ones in a flat map from their keys to
// their aggregates, the numerical ones (one per namespace) with their lists.
class FeaturoidShard {
 public:
  using Entry = support::ByteKeyMap<ExistentialFactorAggregate>::Entry;

  // One occurrence of the featuroid of `key`: a numerical one with its observation.
  void add(std::string_view key, std::uint64_t hash, double rank, double score,
           const NumericalObservation* numerical);

  std::size_t size() const { return existential_.size() + numerical_.size(); }
  // The word-like featuroid of a key; nothing when it has no occurrence.
  const Entry* find(std::string_view key, std::uint64_t hash) const { return existential_.find(key, hash); }

  // Calls visit(entry) for every word-like featuroid, visit(key, aggregate) for every
  // numerical one (its lists newest first).
  template <typename VisitExistential, typename VisitNumerical>
  void forEach(VisitExistential visitExistential, VisitNumerical visitNumerical) const;

 private:
  // A numerical featuroid's lists, oldest first.
  struct NumericalLists {
    std::vector<double> ranks;
    std::vector<double> scores;
    std::vector<std::int64_t> lengths;
    std::vector<double> values;
    bool everyFieldANumber = true;
  };

  static FeaturoidAggregate aggregateOf(const NumericalLists& lists);

  support::ByteKeyMap<ExistentialFactorAggregate> existential_;
  std::map<std::string, NumericalLists, std::less<>> numerical_;
};

class FeaturoidAggregation {
 public:
  // With `shards` shards (at least one).
  explicit FeaturoidAggregation(unsigned shards);

  // Adds the line factors of the items, item after item, each factor with its item's
  // rank and score; on the threads of `tasks`. At most 2^32 items at a time.
  void add(std::span<const ItemFeaturoids> items, support::OrderedTasks& tasks);

  std::size_t shardCount() const { return shards_.size(); }
  const FeaturoidShard& shard(std::size_t i) const { return shards_[i]; }
  // The shard that holds the featuroid of a key with this hash.
  std::size_t shardOf(std::uint64_t hash) const { return (hash >> 32) % shards_.size(); }

  // The number of occurrences of a word-like featuroid (0 when it has none).
  std::uint64_t countOf(std::string_view key, std::uint64_t hash) const;

  // Every featuroid with its aggregate, in featuroid order.
  FeaturoidAggregates entries() const;

 private:
  // One line factor of a batch: its item and its place in the item's list.
  struct Occurrence {
    std::uint32_t item;
    std::uint32_t factor;
  };

  std::vector<FeaturoidShard> shards_;
  // The occurrences of the batch in hand, by run of items and then by shard.
  std::vector<std::vector<Occurrence>> routes_;
};

// ---- template definitions ----

template <typename VisitExistential, typename VisitNumerical>
void FeaturoidShard::forEach(VisitExistential visitExistential, VisitNumerical visitNumerical) const {
  existential_.forEach(visitExistential);
  for (const auto& [key, lists] : numerical_) visitNumerical(std::string_view(key), aggregateOf(lists));
}

}  // namespace vantu
