/*
 * Gathers the aggregates of featuroids into one ordered map and decides which rows of a report are
 * kept. A featuroid's first aggregate is stored with its lists turned round and later ones are
 * appended turned round too, so the latest items sit at the back of the lists. Taking the entries
 * turns each list once more and gives the map away, so it comes after the last addition. The row
 * filter shares no state with the map; its memory is the factor set that the caller carries from
 * row to row.
 */
#include "vantu/features/featuroid_map.hpp"

#include <algorithm>
#include <type_traits>

#include "support/fatal.hpp"
#include "support/overloaded.hpp"

namespace vantu {

namespace {

// Ranks 1, 2 and then a second aggregate's 3 are held as 2, 1, 3; the final reversal gives 3, 1,
// 2, with the new item in front and the order inside each aggregate kept.
template <typename T>
void appendReversed(std::vector<T>& stored, const std::vector<T>& added) {
  stored.insert(stored.end(), added.rbegin(), added.rend());
}

template <typename Aggregate>
void reverseLists(Aggregate& aggregate) {
  std::reverse(aggregate.ranks.begin(), aggregate.ranks.end());
  std::reverse(aggregate.scores.begin(), aggregate.scores.end());
  std::reverse(aggregate.lengths.begin(), aggregate.lengths.end());
  // The values must turn together with the other lists, or they would no longer line up with them.
  if constexpr (std::is_same_v<Aggregate, NumericalValueAggregate>) {
    std::reverse(aggregate.values.begin(), aggregate.values.end());
  }
}

// An existential aggregate holds sums and a count, so it has nothing to turn.
void reverseLists(FeaturoidAggregate& aggregate) {
  std::visit(support::Overloaded{
                 [](ExistentialFactorAggregate&) {},
                 [](auto& lists) { reverseLists(lists); },
             },
             aggregate);
}

// The length lists of a numerical or length aggregate.
template <typename Aggregate>
LengthAggregate lengthListsOf(Aggregate&& aggregate) {
  return LengthAggregate{std::move(aggregate.ranks), std::move(aggregate.scores), std::move(aggregate.lengths)};
}

// stored (lists reversed) becomes mergeAggregates(added, stored), its lists still reversed.
void mergeIntoReversed(FeaturoidAggregate& stored, const FeaturoidAggregate& added) {
  std::visit(
      [&stored](auto& s, const auto& a) {
        using S = std::decay_t<decltype(s)>;
        using A = std::decay_t<decltype(a)>;
        constexpr bool sExistential = std::is_same_v<S, ExistentialFactorAggregate>;
        constexpr bool aExistential = std::is_same_v<A, ExistentialFactorAggregate>;
        if constexpr (sExistential && aExistential) {
          s = ExistentialFactorAggregate{a.rankSum + s.rankSum, a.scoreSum + s.scoreSum, a.count + s.count};
        } else if constexpr (sExistential || aExistential) {
          support::fatal("Mismatched aggregates!");
        } else {
          appendReversed(s.ranks, a.ranks);
          appendReversed(s.scores, a.scores);
          appendReversed(s.lengths, a.lengths);
          if constexpr (std::is_same_v<S, NumericalValueAggregate> && std::is_same_v<A, NumericalValueAggregate>) {
            appendReversed(s.values, a.values);
          } else if constexpr (std::is_same_v<S, NumericalValueAggregate>) {
            // s refers into stored, so the new aggregate is built before the assignment replaces
            // the old one, and s must not be used after it. The entry then stays a length
            // aggregate: a numerical one added later leaves its values out.
            stored = lengthListsOf(std::move(s));  // a field that is no number: the values go
          }
        }
      },
      stored, added);
}

}  // namespace

void FeaturoidMap::add(Featuroid featuroid, FeaturoidAggregate aggregate) {
  const auto found = entries_.find(featuroid);
  if (found == entries_.end()) {
    reverseLists(aggregate);
    entries_.emplace(std::move(featuroid), std::move(aggregate));
  } else {
    mergeIntoReversed(found->second, aggregate);
  }
}

FeaturoidAggregates FeaturoidMap::entries() && {
  for (auto& [featuroid, aggregate] : entries_) reverseLists(aggregate);
  return std::move(entries_);
}

FeaturoidAggregates featuroidMapFromList(std::vector<std::pair<Featuroid, FeaturoidAggregate>> pairs) {
  FeaturoidMap map;
  for (auto& [featuroid, aggregate] : pairs) map.add(std::move(featuroid), std::move(aggregate));
  return std::move(map).entries();
}

// The result depends on the order of the rows: a Cartesian row with a factor passes before that
// factor's unary row has been seen and is withheld after it.
bool splitFeatureWithPValue(const FeatureWithPValue& row, ExistentialFactorSet& reportedFactors) {
  return std::visit(support::Overloaded{
                        [&](const UnaryFeature& unary) {
                          insertPeggedFactor(unary.factor, reportedFactors);
                          return true;
                        },
                        [](const NumericalFeature&) { return true; },
                        [&](const CartesianFeature& pair) {
                          return !memberPeggedFactor(pair.first, reportedFactors) &&
                                 !memberPeggedFactor(pair.second, reportedFactors);
                        },
                    },
                    row.feature);
}

}  // namespace vantu
