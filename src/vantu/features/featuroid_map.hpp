#pragma once

// The featuroid map of the worst-features ranking, in which every featuroid gathers the
// aggregate of the items that show it, and the Cartesian-row filter of its report.

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "vantu/features/factor_sets.hpp"
#include "vantu/features/factors.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

using FeaturoidAggregates = std::map<Featuroid, FeaturoidAggregate, FeaturoidLess>;

// The aggregates of the featuroids of a run. A featuroid that receives a1, a2, ..., an
// in this order ends with mergeAggregates(an, mergeAggregates(an-1, ... (a2, a1))): the
// sums add the latest aggregate to those of the earlier ones, and the lists hold the
// latest item first. Each addition costs one map lookup and the length of the added
// aggregate (the lists are kept in reverse while the map fills), so memory follows the
// number of distinct featuroids and the list entries, never items times featuroids.
class FeaturoidMap {
 public:
  // Merges one more aggregate into the featuroid's entry; an existential aggregate with
  // a numerical one is the program fault "Mismatched aggregates!".
  void add(Featuroid featuroid, FeaturoidAggregate aggregate);

  std::size_t size() const { return entries_.size(); }

  // Every entry, in featuroid order: the unary featuroids, then the Cartesian, then the
  // numerical ones.
  FeaturoidAggregates entries() &&;

 private:
  FeaturoidAggregates entries_;
};

// The map of the pairs, taken in order.
FeaturoidAggregates featuroidMapFromList(std::vector<std::pair<Featuroid, FeaturoidAggregate>> pairs);

// The Cartesian-row filter of the worst-features report (rows by ascending p-value):
// a unary row is reported and its factor joins `reportedFactors`; a numerical row is
// reported; a Cartesian row is withheld when its first factor, or else its second, is
// among `reportedFactors`, and never adds to it. True when the row is reported.
bool splitFeatureWithPValue(const FeatureWithPValue& row, ExistentialFactorSet& reportedFactors);

}  // namespace vantu
