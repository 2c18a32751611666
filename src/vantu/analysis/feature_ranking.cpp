/*
 * Reduces the shards' tables to compact tested rows, sorts them, and gives the ranking out either
 * as features pulled in batches or as text printed directly. pValueStage makes the rows; the
 * FeatureRanking constructor sorts word-like and numerical rows apart and notes where each
 * numerical one falls, and forEachPlace interleaves them for both outlets. next() goes through
 * buildBatch and build, printRows through appendRow. One ranking serves one outlet: building moves
 * numerical rows out, and printing gives up the memory of the sorted rows.
 */
#include "vantu/analysis/feature_ranking.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "support/fatal.hpp"
#include "support/number_text.hpp"
#include "support/output_buffer.hpp"
#include "support/parallel_sort.hpp"
#include "vantu/analysis/feature_p_value.hpp"
#include "vantu/analysis/feature_rows.hpp"
#include "vantu/features/factor_sets.hpp"
#include "vantu/features/featuroid_map.hpp"
#include "vantu/scoring/row_texts.hpp"

namespace vantu {

namespace {

// A valid ordering for std::sort only while no p-value is NaN, which pValueStage ensures by
// dropping such rows.
bool numericalRowBefore(const NumericalRow& a, const NumericalRow& b) {
  if (a.row.pValue != b.row.pValue) return a.row.pValue < b.row.pValue;
  return a.namespacePlace < b.namespacePlace;
}

// Rows built together, at most this many at a time, in tasks of this many.
constexpr std::size_t kBatchSize = 65536;
constexpr std::size_t kTaskSize = 1024;
// Rows printed are written in parts of about this many.
constexpr std::size_t kRowsPerPart = 16384;

class CartesianRowFilter final : public support::Stream<FeatureWithPValue> {
 public:
  explicit CartesianRowFilter(support::StreamPtr<FeatureWithPValue> ranked) : ranked_(std::move(ranked)) {}

  std::optional<FeatureWithPValue> next() override {
    while (std::optional<FeatureWithPValue> row = ranked_->next()) {
      // The split both decides whether the row passes and updates the set, so the rows must arrive
      // in ranking order.
      if (splitFeatureWithPValue(*row, shownFactors_)) return row;
    }
    return std::nullopt;
  }

 private:
  support::StreamPtr<FeatureWithPValue> ranked_;
  ExistentialFactorSet shownFactors_;
};

}  // namespace

TestedFeaturoids pValueStage(FeaturoidShard& shard, std::uint64_t total, const FrequencyThreshold& threshold,
                             const FeaturoidOrder& order) {
  TestedFeaturoids tested;
  // The threshold comes first, so no p-value is computed for a featuroid it turns away. NaN must
  // not get through, because the sort and the binary searches over the rows compare p-values.
  const auto keep = [&](const ExistentialTable::Entry& entry, const FeaturoidKey& ordered) {
    if (!threshold.admits(entry.count, total)) return;
    const double pValue = existentialPValue(total, ExistentialFactorAggregate{entry.rankSum, entry.scoreSum, entry.count});
    if (!std::isnan(pValue)) tested.rows.push_back(ExistentialRow{pValue, ordered, entry.count, entry.scoreSum});
  };
  // Unary keys are translated to featuroid order here; Cartesian keys already hold the ordered
  // places of their factors and go in unchanged.
  shard.unary.drain([&](const ExistentialTable::Entry& entry) { keep(entry, order.inOrder(entry.key)); });
  shard.cartesian.drain([&](const ExistentialTable::Entry& entry) { keep(entry, entry.key); });
  // Numerical featuroids skip the frequency threshold; only an undefined p-value drops them.
  for (const auto& [ns, lists] : shard.numerical) {
    FeatureWithPValue row = calculatePValue(total, NumericalFeaturoid{order.namespaceOf(ns)}, lists.aggregate());
    if (!std::isnan(row.pValue)) tested.numericalRows.push_back(NumericalRow{order.namespacePlace(ns), std::move(row)});
  }
  shard.numerical.clear();
  return tested;
}

namespace {

struct SortedRows {
  support::LargeArray<ExistentialRow> rows;
  std::size_t count = 0;
};

// The word-like rows of every shard in one array sorted by existentialRowBefore, a total
// order, so that the array is the same whatever the threads. Each shard's rows are let
// go block by block as they are placed, and the array's pages are filled as they go:
// memory holds the rows about once.
SortedRows sortedRows(std::vector<TestedFeaturoids>& shards, support::OrderedTasks& tasks) {
  // The sizes are added up before the sort, since placing the rows drains the shards.
  std::size_t total = 0;
  for (const TestedFeaturoids& shard : shards) total += shard.rows.size();
  SortedRows sorted{support::largeArray<ExistentialRow>(total), total};
  support::sampleSortInto(
      sorted.rows.get(), shards.size(), [&](std::size_t s) { return shards[s].rows.size(); },
      [&](std::size_t s, std::size_t i) { return shards[s].rows[i]; },
      [&](std::size_t s, const auto& place) { shards[s].rows.drain(place); },
      [](const ExistentialRow& x, const ExistentialRow& y) { return existentialRowBefore(x, y); }, tasks);
  return sorted;
}

}  // namespace

FeatureRanking::FeatureRanking(std::vector<TestedFeaturoids> tested, std::shared_ptr<const RankingTexts> texts,
                               std::shared_ptr<support::OrderedTasks> tasks)
    : texts_(std::move(texts)), tasks_(std::move(tasks)) {
  for (TestedFeaturoids& shard : tested) {
    for (NumericalRow& row : shard.numericalRows) numerical_.push_back(std::move(row));
    shard.numericalRows = {};
  }
  std::sort(numerical_.begin(), numerical_.end(), numericalRowBefore);
  SortedRows sorted = sortedRows(tested, *tasks_);
  rows_ = std::move(sorted.rows);
  rowCount_ = sorted.count;
  // A numerical row comes before the first word-like row of a higher p-value.
  for (const NumericalRow& row : numerical_) {
    // upper_bound puts the numerical row after word-like rows of the same p-value: with word-like
    // p-values 0.01, 0.02, 0.02, 0.05, a numerical 0.02 gets 3 and comes just before the 0.05. As
    // numerical_ is sorted, these positions ascend, which the search in forEachPlace relies on.
    numericalAt_.push_back(static_cast<std::size_t>(
        std::upper_bound(rows_.get(), rows_.get() + rowCount_, row.row.pValue,
                         [](double p, const ExistentialRow& word) { return p < word.pValue; }) -
        rows_.get()));
  }
}

template <typename Visit>
void FeatureRanking::forEachPlace(std::size_t begin, std::size_t end, bool last, Visit visit) const {
  // A numerical row standing exactly at `end` is left to the range that begins there, so adjoining
  // ranges visit each row once. With positions 2 and 5 and five word-like rows, range 0 to 2
  // visits no numerical row, while range 2 to 5 visits the first before word-like row 2 and, being
  // last, the second after row 4.
  std::size_t n = static_cast<std::size_t>(std::lower_bound(numericalAt_.begin(), numericalAt_.end(), begin) -
                                           numericalAt_.begin());
  for (std::size_t r = begin; r < end; ++r) {
    for (; n < numerical_.size() && numericalAt_[n] == r; ++n) visit(Place{true, n});
    visit(Place{false, r});
  }
  if (last) {
    for (; n < numerical_.size(); ++n) visit(Place{true, n});
  }
}

std::optional<FeatureWithPValue> FeatureRanking::next() {
  if (printed_) support::fatal("a ranking pulled after its rows were printed");
  if (served_ == built_.size() && !buildBatch()) return std::nullopt;
  return std::move(built_[served_++]);
}

bool FeatureRanking::buildBatch() {
  taken_.clear();
  // The test is <= so that a ranking without word-like rows still makes one pass for its numerical
  // ones.
  if (nextRow_ <= rowCount_) {
    const std::size_t end = std::min(rowCount_, nextRow_ + kBatchSize);
    forEachPlace(nextRow_, end, end == rowCount_, [this](const Place& place) { taken_.push_back(place); });
    // One past rowCount_ marks the end; stopping at rowCount_ would visit the trailing numerical
    // rows again. With 70000 word-like rows nextRow_ goes 0, 65536, 70001.
    nextRow_ = end == rowCount_ ? rowCount_ + 1 : end;
  }
  built_.resize(taken_.size());
  served_ = 0;
  // built_ already has its full size, so each task only assigns to elements of its own.
  tasks_->forEachItem(taken_.size(), kTaskSize, [this](std::size_t i, std::size_t) { built_[i] = build(taken_[i]); });
  return !built_.empty();
}

FeatureWithPValue FeatureRanking::build(const Place& place) {
  // The stored row is moved from, so a numerical place can be built only once.
  if (place.numerical) return std::move(numerical_[place.position].row);
  const ExistentialRow& row = rows_[place.position];
  return FeatureWithPValue{texts_->order.featureOf(row.key, texts_->pairedFactors), row.pValue,
                           existentialMeanScore(ExistentialFactorAggregate{0.0, row.scoreSum, row.count}),
                           mpz_class(static_cast<unsigned long>(row.count))};
}

void FeatureRanking::RowsText::grow(std::size_t needed) {
  // At least doubling keeps the copying rare as rows are added: from 100 bytes, a need of 120
  // gives 200 and a need of 500 gives 500. Pointers from an earlier room() are invalid afterwards.
  const std::size_t capacity = std::max(needed, 2 * capacity_);
  std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
  std::copy(data_.get(), data_.get() + size_, grown.get());
  data_ = std::move(grown);
  capacity_ = capacity;
}

// The row's pieces copied into room made once: the longest number texts fit.
template <std::size_t kBound, char* (*kWrite)(char*, double)>
char* FeatureRanking::RepeatedNumberText<kBound, kWrite>::write(char* at, double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  // Comparing bits keeps 0.0 and -0.0 apart, whose texts can differ in sign. The size test is
  // needed because bits_ starts as the pattern of 0.0: without it a first 0.0 would copy an empty
  // text.
  if (size_ == 0 || bits != bits_) {
    bits_ = bits;
    size_ = static_cast<std::size_t>(kWrite(text_.data(), x) - text_.data());
  }
  return std::copy_n(text_.data(), size_, at);
}

struct FeatureRanking::RowNumberTexts {
  RepeatedNumberText<support::fixedDigitsTextBound(kMeanScoreDigits), writeMeanScoreText> meanScore;
  RepeatedNumberText<support::fixedDigitsTextBound(kPValueDigits), writePValueText> pValue;
};

void FeatureRanking::appendRow(RowsText& text, const Place& place, RowNumberTexts& numbers) const {
  if (place.numerical) {
    std::string row;
    appendFeatureRow(row, numerical_[place.position].row);
    char* const at = text.room(row.size() + 1);
    *std::copy(row.begin(), row.end(), at) = newlineByte;
    text.endAt(at + row.size() + 1);
    return;
  }
  const ExistentialRow& row = rows_[place.position];
  const FeaturoidOrder& order = texts_->order;
  // Room for three tabs, the count, both numbers and the line end. digits10 of a 32-bit count is
  // 9, and one more covers the ten digits of 4294967295. The writes below do not check the room,
  // so another field must be added to this sum.
  constexpr std::size_t kNumbersRoom = 3 * rowTabText.size() + std::numeric_limits<std::uint32_t>::digits10 + 1 +
                                       support::fixedDigitsTextBound(kMeanScoreDigits) +
                                       support::fixedDigitsTextBound(kPValueDigits) + 1;
  char* at = text.room(order.featureTextBound() + kNumbersRoom);
  at = order.writeFeatureText(at, row.key, texts_->pairedFactors);
  // The fields of appendFeatureRow.
  at = std::copy(rowTabText.begin(), rowTabText.end(), at);
  at = std::to_chars(at, at + std::numeric_limits<std::uint32_t>::digits10 + 1, row.count).ptr;
  at = std::copy(rowTabText.begin(), rowTabText.end(), at);
  at = numbers.meanScore.write(at, existentialMeanScore(ExistentialFactorAggregate{0.0, row.scoreSum, row.count}));
  at = std::copy(rowTabText.begin(), rowTabText.end(), at);
  at = numbers.pValue.write(at, row.pValue);
  *at++ = newlineByte;
  text.endAt(at);
}

// The ranking is cut into parts, each written on a thread of its own, a
// window of parts at a time in the making; the parts are written out in order, each as
// soon as it is made.
void FeatureRanking::printRows(std::ostream& out) {
  // A built batch may have moved numerical rows out, and printing would still need them.
  if (!built_.empty()) support::fatal("the rows of a ranking printed after it was pulled");
  printed_ = true;
  // 40000 word-like rows make 2 parts of 20000; fewer than 16384, or none, still make one part,
  // which also carries the numerical rows. The bounds from partBegin meet without gaps and end at
  // rowCount_.
  const std::size_t parts = std::max<std::size_t>(1, rowCount_ / kRowsPerPart);
  const auto partBegin = [&](std::size_t part) { return rowCount_ * part / parts; };
  const unsigned threads = tasks_->threadCount();
  // One thread keeps a single part in the making; eight keep up to 32.
  const std::size_t window = std::min(parts, threads > 1 ? std::size_t{4} * threads : 1);
  std::vector<RowsText> texts(window);
  std::vector<std::exception_ptr> failures(window);
  support::OutputBuffer buffer(out);
  // Last: the parts in the making are waited for before what they write to goes.
  support::TaskPipeline making(threads);
  // Parts are started in ascending order and must be written in that order, once each, so that the
  // oldest task awaited is the one that filled this slot. A failure caught in the task is rethrown
  // here, on the printing thread.
  const auto writePart = [&](std::size_t part) {
    making.awaitOldest();
    const std::size_t slot = part % window;
    if (failures[slot]) std::rethrow_exception(failures[slot]);
    buffer.writeThrough(texts[slot].view());
  };
  for (std::size_t part = 0; part < parts; ++part) {
    // Part and part - window share a slot, so the older text is written out before the new task
    // clears it: with a window of 4, part 0 goes before part 4 starts.
    if (part >= window) writePart(part - window);
    making.start([&, part] {
      const std::size_t slot = part % window;
      try {
        texts[slot].clear();
        // Each task has its own number cache, so no thread shares one.
        RowNumberTexts numbers;
        forEachPlace(partBegin(part), partBegin(part + 1), part + 1 == parts,
                     [&](const Place& place) { appendRow(texts[slot], place, numbers); });
        // The part's rows are done with: their memory goes back while the others are
        // printed, not all at once at the end.
        support::dropPagesWithin(rows_.get() + partBegin(part),
                                 (partBegin(part + 1) - partBegin(part)) * sizeof(ExistentialRow));
      } catch (...) {
        failures[slot] = std::current_exception();
      }
    });
  }
  // The loop above leaves the last `window` parts unwritten: of 10 parts with a window of 4 it
  // writes 0 to 5, and 6 to 9 follow here. The window never exceeds the parts, so the subtraction
  // cannot wrap.
  for (std::size_t part = parts - window; part < parts; ++part) writePart(part);
  buffer.flush();
}

support::StreamPtr<FeatureWithPValue> cartesianFeatureFilter(support::StreamPtr<FeatureWithPValue> ranked) {
  return std::make_unique<CartesianRowFilter>(std::move(ranked));
}

}  // namespace vantu
