#pragma once

// From the aggregated featuroids to the ranking of the worst-features report: the
// p-value stage (the frequency threshold, the p-values, undefined ones dropped), the
// sort by ascending p-value, equal p-values in featuroid order, and with --cartesian the
// filter that withholds a Cartesian feature one of whose factors is already listed.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/stream.hpp"
#include "support/ordered_tasks.hpp"
#include "vantu/analysis/featuroid_aggregation.hpp"
#include "vantu/analysis/frequency_threshold.hpp"
#include "vantu/features/factors.hpp"

namespace vantu {

// A word-like featuroid that the p-value stage kept, with its p-value.
struct PValueRow {
  double pValue = 0.0;
  const FeaturoidShard::Entry* featuroid = nullptr;

  std::string_view key() const { return featuroid->key(); }
};

// A numerical featuroid that the p-value stage kept: its key and its finished row.
struct NumericalRow {
  std::string key;
  FeatureWithPValue row;
};

// What the p-value stage keeps of one shard.
struct TestedFeaturoids {
  std::vector<PValueRow> rows;
  std::vector<NumericalRow> numericalRows;
};

// The p-value stage over a shard, among `total` ranked items: every word-like featuroid
// that the threshold admits and every numerical one gets its p-value (calculatePValue),
// and those whose p-value is NaN are dropped.
TestedFeaturoids pValueStage(const FeaturoidShard& shard, std::uint64_t total, const FrequencyThreshold& threshold);

// The rows of every shard in one, both lists sorted by ascending p-value (0.0 and -0.0
// equal), equal p-values in featuroid order: what a stable sort by p-value of the rows
// in featuroid order gives. On the threads of `tasks`.
TestedFeaturoids sortByPValue(std::vector<TestedFeaturoids> shards, support::OrderedTasks& tasks);

// The sorted rows as report rows, the two lists merged in the same order. The rows are
// built a batch at a time on the threads of `tasks`; the stream keeps the aggregation
// (which the rows point into) and the tasks.
support::StreamPtr<FeatureWithPValue> rankedFeatureStream(FeaturoidAggregation aggregation, TestedFeaturoids sorted,
                                                          std::shared_ptr<support::OrderedTasks> tasks);

// The Cartesian-row filter (splitFeatureWithPValue) over a ranked stream: unary and
// numerical rows pass, a unary row's factor is remembered, a Cartesian row passes only
// when neither of its factors was remembered before it.
support::StreamPtr<FeatureWithPValue> cartesianFeatureFilter(support::StreamPtr<FeatureWithPValue> ranked);

}  // namespace vantu
