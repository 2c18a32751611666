#pragma once

// From the aggregated featuroids to the ranking of the worst-features report: the
// p-value stage (the frequency threshold, the p-values, undefined ones dropped), the
// sort by ascending p-value, equal p-values in featuroid order, and with --cartesian the
// filter that withholds a Cartesian feature one of whose factors is already listed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/block_vector.hpp"
#include "support/ordered_tasks.hpp"
#include "support/stream.hpp"
#include "vantu/analysis/featuroid_aggregation.hpp"
#include "vantu/analysis/featuroid_keys.hpp"
#include "vantu/analysis/frequency_threshold.hpp"
#include "vantu/features/factors.hpp"

namespace vantu {

// A word-like featuroid that the p-value stage kept: its p-value, its key in featuroid
// order (FeaturoidOrder::inOrder; a Cartesian key holds the places of its factors), its
// count and its score sum.
struct ExistentialRow {
  double pValue;
  FeaturoidKey key;
  std::uint32_t count;
  double scoreSum;
};

// The order of the ranking's word-like rows: by p-value (0.0 and -0.0 equal), then by
// key; a total order, since no p-value is NaN and no two featuroids share a key.
inline bool existentialRowBefore(const ExistentialRow& a, const ExistentialRow& b) {
  if (a.pValue != b.pValue) return a.pValue < b.pValue;
  return a.key < b.key;
}

// A numerical featuroid that the p-value stage kept: the place of its namespace and its
// finished row.
struct NumericalRow {
  std::uint32_t namespacePlace;
  FeatureWithPValue row;
};

// What the p-value stage keeps of one shard.
struct TestedFeaturoids {
  support::BlockVector<ExistentialRow> rows;
  std::vector<NumericalRow> numericalRows;
};

// The p-value stage over a shard, among `total` ranked items: every word-like featuroid
// that the threshold admits and every numerical one gets its p-value (calculatePValue),
// and those whose p-value is NaN are dropped. The shard's tables are emptied as the rows
// are made.
TestedFeaturoids pValueStage(FeaturoidShard& shard, std::uint64_t total, const FrequencyThreshold& threshold,
                             const FeaturoidOrder& order);

// The rows of a shard sorted by ascending p-value (0.0 and -0.0 equal), equal p-values
// in featuroid order: what a stable sort by p-value of the rows in featuroid order gives.
void sortByPValue(TestedFeaturoids& shard);

// What the rows of a ranking are written with: the order of the run's namespaces and
// atoms, and the keys of its paired factors by place.
struct RankingTexts {
  FeaturoidOrder order;
  std::vector<FeaturoidKey> pairedFactors;
};

// The report rows of the sorted rows of every shard, merged in the same order (the
// numerical rows after the word-like ones of equal p-value), made a batch at a time on
// the threads of `tasks`. The ranking keeps the texts and the tasks.
class FeatureRanking final : public support::Stream<FeatureWithPValue> {
 public:
  FeatureRanking(std::vector<TestedFeaturoids> sorted, std::shared_ptr<const RankingTexts> texts,
                 std::shared_ptr<support::OrderedTasks> tasks);

  std::optional<FeatureWithPValue> next() override;

  // Writes the row of every feature, as printFeatureRows writes them, made from the
  // rows' keys without building the features; only before the first pull.
  void printRows(std::ostream& out);

 private:
  // A row of the merged order: row `position` of list `list` (the shards' lists, then
  // the numerical rows).
  struct Place {
    std::size_t list;
    std::size_t position;
  };
  // The rows of every list from its begin to its end (positions by list), merged: the
  // shards' lists by a heap over their next rows (the first row first), the numerical
  // rows put in between.
  class Merge {
   public:
    Merge(const FeatureRanking& ranking, const std::vector<std::size_t>& begins, std::vector<std::size_t> ends);
    std::optional<Place> next();

   private:
    struct Head {
      const ExistentialRow* row;
      std::size_t list;
      std::size_t position;
    };
    void siftDown(std::size_t k);

    const FeatureRanking* ranking_;
    std::vector<std::size_t> ends_;
    std::size_t numerical_;  // the next numerical row
    std::vector<Head> heads_;
  };

  std::size_t listCount() const { return shards_.size() + 1; }
  std::size_t listSize(std::size_t list) const;
  // The merged order: by p-value, the word-like rows before the numerical ones, then by
  // key or namespace.
  bool before(const Place& a, const Place& b) const;
  // The bounds of `ranges` parts of the merged order of about equal size, by list: part
  // r runs from bounds[r] to bounds[r + 1].
  std::vector<std::vector<std::size_t>> partBounds(std::size_t ranges) const;

  // Rows written through a pointer: room for a row made once and its pieces copied in.
  class RowsText {
   public:
    void clear() { size_ = 0; }
    // The end of the text, with room for `bytes` more after it.
    char* room(std::size_t bytes) {
      if (capacity_ - size_ < bytes) grow(size_ + bytes);
      return data_.get() + size_;
    }
    // The text now ends here, within the room made.
    void endAt(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    std::string_view view() const { return {data_.get(), size_}; }

   private:
    void grow(std::size_t needed);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };

  bool buildBatch();
  FeatureWithPValue build(const Place& place);
  // Appends the row and its line end.
  void appendRow(RowsText& text, const Place& place) const;

  std::vector<TestedFeaturoids> shards_;
  std::vector<NumericalRow> numerical_;
  std::shared_ptr<const RankingTexts> texts_;
  std::shared_ptr<support::OrderedTasks> tasks_;
  std::optional<Merge> merge_;  // of what next() hands out
  std::vector<Place> taken_;    // the rows of the batch
  std::vector<FeatureWithPValue> built_;
  std::size_t served_ = 0;
};

// The Cartesian-row filter (splitFeatureWithPValue) over a ranked stream: unary and
// numerical rows pass, a unary row's factor is remembered, a Cartesian row passes only
// when neither of its factors was remembered before it.
support::StreamPtr<FeatureWithPValue> cartesianFeatureFilter(support::StreamPtr<FeatureWithPValue> ranked);

}  // namespace vantu
