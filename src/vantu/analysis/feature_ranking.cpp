#include "vantu/analysis/feature_ranking.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "support/parallel_sort.hpp"
#include "vantu/analysis/feature_p_value.hpp"
#include "vantu/features/factor_sets.hpp"
#include "vantu/features/featuroid_map.hpp"

namespace vantu {

namespace {

// Ascending p-value, then featuroid order (by the featuroids' keys): a total order,
// since no p-value is NaN and no two featuroids share a key.
bool rankedBefore(double p, std::string_view key, double q, std::string_view otherKey) {
  if (p != q) return p < q;
  return key < otherKey;
}

bool rowBefore(const PValueRow& a, const PValueRow& b) { return rankedBefore(a.pValue, a.key(), b.pValue, b.key()); }

bool numericalRowBefore(const NumericalRow& a, const NumericalRow& b) {
  return rankedBefore(a.row.pValue, a.key, b.row.pValue, b.key);
}

class MergedRanking final : public support::Stream<FeatureWithPValue> {
 public:
  MergedRanking(FeaturoidAggregation aggregation, TestedFeaturoids sorted, std::shared_ptr<support::OrderedTasks> tasks)
      : aggregation_(std::move(aggregation)), sorted_(std::move(sorted)), tasks_(std::move(tasks)) {}

  std::optional<FeatureWithPValue> next() override {
    if (served_ == built_.size() && !buildBatch()) return std::nullopt;
    return std::move(built_[served_++]);
  }

 private:
  // A place in one of the two lists.
  struct Place {
    bool numerical;
    std::size_t position;
  };

  // Takes the next rows of the merge and builds them; false when none is left.
  bool buildBatch() {
    taken_.clear();
    const std::vector<PValueRow>& rows = sorted_.rows;
    const std::vector<NumericalRow>& numerical = sorted_.numericalRows;
    while (taken_.size() < support::kItemBatch && (row_ < rows.size() || numerical_ < numerical.size())) {
      const bool takeNumerical =
          row_ == rows.size() ||
          (numerical_ < numerical.size() && rankedBefore(numerical[numerical_].row.pValue, numerical[numerical_].key,
                                                         rows[row_].pValue, rows[row_].key()));
      taken_.push_back(takeNumerical ? Place{true, numerical_++} : Place{false, row_++});
    }
    built_.resize(taken_.size());
    served_ = 0;
    tasks_->forEachItem(taken_.size(), support::kItemsPerTask,
                        [this](std::size_t i, std::size_t) { built_[i] = rowAt(taken_[i]); });
    return !built_.empty();
  }

  // The report row of a place (a numerical one moved out).
  FeatureWithPValue rowAt(const Place& place) {
    if (place.numerical) return std::move(sorted_.numericalRows[place.position].row);
    const PValueRow& row = sorted_.rows[place.position];
    const ExistentialFactorAggregate& aggregate = row.featuroid->value;
    return FeatureWithPValue{featuroidToFeature(featuroidOfKey(row.key())), row.pValue,
                             existentialMeanScore(aggregate), mpz_class(aggregate.count)};
  }

  FeaturoidAggregation aggregation_;
  TestedFeaturoids sorted_;
  std::shared_ptr<support::OrderedTasks> tasks_;
  std::size_t row_ = 0;        // the next word-like row
  std::size_t numerical_ = 0;  // the next numerical row
  std::vector<Place> taken_;   // the rows of the batch
  std::vector<FeatureWithPValue> built_;
  std::size_t served_ = 0;
};

class CartesianRowFilter final : public support::Stream<FeatureWithPValue> {
 public:
  explicit CartesianRowFilter(support::StreamPtr<FeatureWithPValue> ranked) : ranked_(std::move(ranked)) {}

  std::optional<FeatureWithPValue> next() override {
    while (std::optional<FeatureWithPValue> row = ranked_->next()) {
      if (splitFeatureWithPValue(*row, shownFactors_)) return row;
    }
    return std::nullopt;
  }

 private:
  support::StreamPtr<FeatureWithPValue> ranked_;
  ExistentialFactorSet shownFactors_;
};

}  // namespace

TestedFeaturoids pValueStage(const FeaturoidShard& shard, std::uint64_t total, const FrequencyThreshold& threshold) {
  TestedFeaturoids tested;
  shard.forEach(
      [&](const FeaturoidShard::Entry& entry) {
        const ExistentialFactorAggregate& aggregate = entry.value;
        if (!threshold.admits(aggregate.count, total)) return;
        const double pValue = existentialPValue(total, aggregate);
        if (!std::isnan(pValue)) tested.rows.push_back(PValueRow{pValue, &entry});
      },
      [&](std::string_view key, const FeaturoidAggregate& aggregate) {
        FeatureWithPValue row = calculatePValue(total, featuroidOfKey(key), aggregate);
        if (!std::isnan(row.pValue)) tested.numericalRows.push_back(NumericalRow{std::string(key), std::move(row)});
      });
  return tested;
}

TestedFeaturoids sortByPValue(std::vector<TestedFeaturoids> shards, support::OrderedTasks& tasks) {
  TestedFeaturoids sorted;
  for (TestedFeaturoids& shard : shards) {
    sorted.rows.insert(sorted.rows.end(), shard.rows.begin(), shard.rows.end());
    shard.rows = {};
    std::move(shard.numericalRows.begin(), shard.numericalRows.end(), std::back_inserter(sorted.numericalRows));
  }
  support::parallelSort(sorted.rows, rowBefore, tasks);
  std::sort(sorted.numericalRows.begin(), sorted.numericalRows.end(), numericalRowBefore);
  return sorted;
}

support::StreamPtr<FeatureWithPValue> rankedFeatureStream(FeaturoidAggregation aggregation, TestedFeaturoids sorted,
                                                          std::shared_ptr<support::OrderedTasks> tasks) {
  return std::make_unique<MergedRanking>(std::move(aggregation), std::move(sorted), std::move(tasks));
}

support::StreamPtr<FeatureWithPValue> cartesianFeatureFilter(support::StreamPtr<FeatureWithPValue> ranked) {
  return std::make_unique<CartesianRowFilter>(std::move(ranked));
}

}  // namespace vantu
