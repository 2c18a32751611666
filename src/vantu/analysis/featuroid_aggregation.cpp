#include "vantu/analysis/featuroid_aggregation.hpp"

#include <algorithm>
#include <utility>

#include "support/ordered_tasks.hpp"

namespace vantu {

namespace {

template <typename T>
std::vector<T> newestFirst(const std::vector<T>& oldestFirst) {
  return std::vector<T>(oldestFirst.rbegin(), oldestFirst.rend());
}

}  // namespace

void FeaturoidShard::add(std::string_view key, std::uint64_t hash, double rank, double score,
                         const NumericalObservation* numerical) {
  if (numerical == nullptr) {
    const auto [entry, added] = existential_.insert(key, hash, ExistentialFactorAggregate{rank, score, 1});
    if (!added) {
      ExistentialFactorAggregate& stored = entry.value;
      stored = ExistentialFactorAggregate{rank + stored.rankSum, score + stored.scoreSum, stored.count + 1};
    }
    return;
  }
  auto found = numerical_.find(key);
  if (found == numerical_.end()) found = numerical_.emplace(std::string(key), NumericalLists{}).first;
  NumericalLists& lists = found->second;
  lists.ranks.push_back(rank);
  lists.scores.push_back(score);
  lists.lengths.push_back(numerical->length);
  if (!numerical->value) {
    lists.everyFieldANumber = false;
    lists.values = {};
  } else if (lists.everyFieldANumber) {
    lists.values.push_back(*numerical->value);
  }
}

FeaturoidAggregate FeaturoidShard::aggregateOf(const NumericalLists& lists) {
  if (!lists.everyFieldANumber) {
    return LengthAggregate{newestFirst(lists.ranks), newestFirst(lists.scores), newestFirst(lists.lengths)};
  }
  return NumericalValueAggregate{newestFirst(lists.ranks), newestFirst(lists.scores), newestFirst(lists.lengths),
                                 newestFirst(lists.values)};
}

FeaturoidAggregation::FeaturoidAggregation(unsigned shards) : shards_(std::max(shards, 1u)) {}

// The items are cut into one run of consecutive items per shard, and each run lists the
// occurrences of every shard in item order; each shard then takes its occurrences run
// after run, so every shard sees its featuroids in item order, and every occurrence is
// routed once.
void FeaturoidAggregation::add(std::span<const ItemFeaturoids> items, support::OrderedTasks& tasks) {
  const std::size_t shards = shards_.size();
  const std::size_t runs = shards;
  routes_.resize(runs * shards);
  const auto runBegin = [&](std::size_t r) { return items.size() * r / runs; };
  tasks.run(runs, [&](std::size_t r) {
    for (std::size_t s = 0; s < shards; ++s) routes_[r * shards + s].clear();
    for (std::size_t i = runBegin(r); i < runBegin(r + 1); ++i) {
      for (std::size_t k = 0; k < items[i].size(); ++k) {
        routes_[r * shards + shardOf(items[i].hash(k))].push_back(
            Occurrence{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(k)});
      }
    }
  });
  tasks.run(shards, [&](std::size_t s) {
    FeaturoidShard& shard = shards_[s];
    for (std::size_t r = 0; r < runs; ++r) {
      for (const Occurrence& occurrence : routes_[r * shards + s]) {
        const ItemFeaturoids& item = items[occurrence.item];
        const std::size_t k = occurrence.factor;
        shard.add(item.key(k), item.hash(k), item.rank, item.score, item.numerical(k));
      }
    }
  });
}

std::uint64_t FeaturoidAggregation::countOf(std::string_view key, std::uint64_t hash) const {
  const FeaturoidShard::Entry* entry = shards_[shardOf(hash)].find(key, hash);
  return entry ? entry->value.count : 0;
}

FeaturoidAggregates FeaturoidAggregation::entries() const {
  FeaturoidAggregates entries;
  for (const FeaturoidShard& shard : shards_) {
    shard.forEach(
        [&](const FeaturoidShard::Entry& entry) { entries.emplace(featuroidOfKey(entry.key()), entry.value); },
        [&](std::string_view key, FeaturoidAggregate aggregate) {
          entries.emplace(featuroidOfKey(key), std::move(aggregate));
        });
  }
  return entries;
}

}  // namespace vantu
