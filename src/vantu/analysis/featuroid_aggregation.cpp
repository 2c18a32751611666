#include "vantu/analysis/featuroid_aggregation.hpp"

#include <algorithm>
#include <exception>
#include <utility>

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

void FeaturoidAggregation::add(std::span<const ItemFeaturoids> items, support::WorkerPool* pool) {
  std::vector<std::exception_ptr> failures(shards_.size());
  const auto fill = [&](std::size_t s) {
    try {
      FeaturoidShard& shard = shards_[s];
      for (const ItemFeaturoids& item : items) {
        for (std::size_t i = 0; i < item.size(); ++i) {
          if (shardOf(item.hash(i)) == s) shard.add(item.key(i), item.hash(i), item.rank, item.score, item.numerical(i));
        }
      }
    } catch (...) {
      failures[s] = std::current_exception();
    }
  };
  if (pool != nullptr && shards_.size() > 1) {
    pool->run(shards_.size(), fill);
  } else {
    for (std::size_t s = 0; s < shards_.size(); ++s) fill(s);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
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
