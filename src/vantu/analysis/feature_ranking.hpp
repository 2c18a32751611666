#pragma once

// From the aggregated featuroids to the ranking of the worst-features report: the
// p-value stage (the frequency threshold, the p-values, undefined ones dropped), the
// sort by ascending p-value, equal p-values in featuroid order, and with --cartesian the
// filter that withholds a Cartesian feature one of whose factors is already listed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/block_vector.hpp"
#include "support/large_arrays.hpp"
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

// What the rows of a ranking are written with: the order of the run's namespaces and
// atoms, and the keys of its paired factors by place.
struct RankingTexts {
  FeaturoidOrder order;
  std::vector<FeaturoidKey> pairedFactors;
};

// The report rows of the tested rows of every shard, in the order of the ranking: the
// word-like rows of all shards sorted as one (existentialRowBefore), each numerical row
// after the word-like ones of its p-value or a lower one (numerical ones of equal p-value
// by namespace), made a batch at a time on the threads of `tasks`. The ranking keeps the
// texts and the tasks.
class FeatureRanking final : public support::Stream<FeatureWithPValue> {
 public:
  FeatureRanking(std::vector<TestedFeaturoids> tested, std::shared_ptr<const RankingTexts> texts,
                 std::shared_ptr<support::OrderedTasks> tasks);

  std::optional<FeatureWithPValue> next() override;

  // Writes the row of every feature, as printFeatureRows writes them, made from the
  // rows' keys without building the features; only before the first pull.
  void printRows(std::ostream& out);

 private:
  // A row of the ranking: word-like row `position` of the sorted ones, or numerical row
  // `position`.
  struct Place {
    bool numerical;
    std::size_t position;
  };

  // Calls visit(place) for the word-like rows from `begin` to `end` in order, each after
  // the numerical rows that come just before it; with `last` the numerical rows after
  // every word-like one follow.
  template <typename Visit>
  void forEachPlace(std::size_t begin, std::size_t end, bool last, Visit visit) const;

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

  // The text of the number last written by a writer, written again for the next row of
  // the same number (the same bits): rows of equal p-value come together, and most often
  // with equal mean scores.
  template <std::size_t kBound, char* (*kWrite)(char*, double)>
  class RepeatedNumberText {
   public:
    char* write(char* at, double x);

   private:
    std::array<char, kBound> text_;
    std::uint64_t bits_ = 0;
    std::size_t size_ = 0;  // 0 before the first number
  };
  struct RowNumberTexts;

  bool buildBatch();
  FeatureWithPValue build(const Place& place);
  // Appends the row and its line end.
  void appendRow(RowsText& text, const Place& place, RowNumberTexts& numbers) const;

  support::LargeArray<ExistentialRow> rows_;  // sorted
  std::size_t rowCount_ = 0;
  std::vector<NumericalRow> numerical_;  // sorted
  // For each numerical row, the number of word-like rows before it.
  std::vector<std::size_t> numericalAt_;
  std::shared_ptr<const RankingTexts> texts_;
  std::shared_ptr<support::OrderedTasks> tasks_;
  std::size_t nextRow_ = 0;  // of what next() hands out
  std::vector<Place> taken_;  // the rows of the batch
  std::vector<FeatureWithPValue> built_;
  bool printed_ = false;  // once the rows are printed, their memory is given back
  std::size_t served_ = 0;
};

// The Cartesian-row filter (splitFeatureWithPValue) over a ranked stream: unary and
// numerical rows pass, a unary row's factor is remembered, a Cartesian row passes only
// when neither of its factors was remembered before it.
support::StreamPtr<FeatureWithPValue> cartesianFeatureFilter(support::StreamPtr<FeatureWithPValue> ranked);

}  // namespace vantu
