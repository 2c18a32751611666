#include "vantu/analysis/feature_ranking.hpp"

#include <algorithm>
#include <array>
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

bool numericalRowBefore(const NumericalRow& a, const NumericalRow& b) {
  if (a.row.pValue != b.row.pValue) return a.row.pValue < b.row.pValue;
  return a.namespacePlace < b.namespacePlace;
}

// Rows built together, at most this many at a time, in tasks of this many.
constexpr std::size_t kBatchSize = 65536;
constexpr std::size_t kTaskSize = 1024;
// Rows printed are merged and written in parts of about this many, whose bounds come
// from a sample of this many rows per part.
constexpr std::size_t kRowsPerPart = 16384;
constexpr std::size_t kSamplesPerPart = 8;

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

TestedFeaturoids pValueStage(FeaturoidShard& shard, std::uint64_t total, const FrequencyThreshold& threshold,
                             const FeaturoidOrder& order) {
  TestedFeaturoids tested;
  const auto keep = [&](const ExistentialTable::Entry& entry, const FeaturoidKey& ordered) {
    if (!threshold.admits(entry.count, total)) return;
    const double pValue = existentialPValue(total, ExistentialFactorAggregate{entry.rankSum, entry.scoreSum, entry.count});
    if (!std::isnan(pValue)) tested.rows.push_back(ExistentialRow{pValue, ordered, entry.count, entry.scoreSum});
  };
  shard.unary.drain([&](const ExistentialTable::Entry& entry) { keep(entry, order.inOrder(entry.key)); });
  shard.cartesian.drain([&](const ExistentialTable::Entry& entry) { keep(entry, entry.key); });
  for (const auto& [ns, lists] : shard.numerical) {
    FeatureWithPValue row = calculatePValue(total, NumericalFeaturoid{order.namespaceOf(ns)}, lists.aggregate());
    if (!std::isnan(row.pValue)) tested.numericalRows.push_back(NumericalRow{order.namespacePlace(ns), std::move(row)});
  }
  shard.numerical.clear();
  return tested;
}

void sortByPValue(TestedFeaturoids& shard) {
  std::sort(shard.rows.begin(), shard.rows.end(),
            [](const ExistentialRow& a, const ExistentialRow& b) { return existentialRowBefore(a, b); });
  std::sort(shard.numericalRows.begin(), shard.numericalRows.end(), numericalRowBefore);
}

FeatureRanking::FeatureRanking(std::vector<TestedFeaturoids> sorted, std::shared_ptr<const RankingTexts> texts,
                               std::shared_ptr<support::OrderedTasks> tasks)
    : shards_(std::move(sorted)), texts_(std::move(texts)), tasks_(std::move(tasks)) {
  for (TestedFeaturoids& shard : shards_) {
    for (NumericalRow& row : shard.numericalRows) numerical_.push_back(std::move(row));
    shard.numericalRows = {};
  }
  std::sort(numerical_.begin(), numerical_.end(), numericalRowBefore);
  std::vector<std::size_t> ends;
  for (std::size_t list = 0; list < listCount(); ++list) ends.push_back(listSize(list));
  merge_.emplace(*this, std::vector<std::size_t>(listCount(), 0), std::move(ends));
}

std::size_t FeatureRanking::listSize(std::size_t list) const {
  return list < shards_.size() ? shards_[list].rows.size() : numerical_.size();
}

bool FeatureRanking::before(const Place& a, const Place& b) const {
  const bool aNumerical = a.list == shards_.size();
  const bool bNumerical = b.list == shards_.size();
  const double p = aNumerical ? numerical_[a.position].row.pValue : shards_[a.list].rows[a.position].pValue;
  const double q = bNumerical ? numerical_[b.position].row.pValue : shards_[b.list].rows[b.position].pValue;
  if (p != q) return p < q;
  if (aNumerical != bNumerical) return bNumerical;
  if (aNumerical) return numerical_[a.position].namespacePlace < numerical_[b.position].namespacePlace;
  return existentialRowBefore(shards_[a.list].rows[a.position], shards_[b.list].rows[b.position]);
}

FeatureRanking::Merge::Merge(const FeatureRanking& ranking, const std::vector<std::size_t>& begins,
                             std::vector<std::size_t> ends)
    : ranking_(&ranking), ends_(std::move(ends)), numerical_(begins[ranking.shards_.size()]) {
  for (std::size_t list = 0; list < ranking.shards_.size(); ++list) {
    if (begins[list] < ends_[list]) heads_.push_back(Head{&ranking.shards_[list].rows[begins[list]], list, begins[list]});
  }
  for (std::size_t k = heads_.size() / 2; k-- > 0;) siftDown(k);
}

// The head at `k` moved down until no head below it comes before it.
void FeatureRanking::Merge::siftDown(std::size_t k) {
  const Head moved = heads_[k];
  while (true) {
    std::size_t child = 2 * k + 1;
    if (child >= heads_.size()) break;
    if (child + 1 < heads_.size() && existentialRowBefore(*heads_[child + 1].row, *heads_[child].row)) ++child;
    if (!existentialRowBefore(*heads_[child].row, *moved.row)) break;
    heads_[k] = heads_[child];
    k = child;
  }
  heads_[k] = moved;
}

std::optional<FeatureRanking::Place> FeatureRanking::Merge::next() {
  const std::size_t numericalList = ranking_->shards_.size();
  const bool numericalLeft = numerical_ < ends_[numericalList];
  if (heads_.empty()) {
    if (!numericalLeft) return std::nullopt;
    return Place{numericalList, numerical_++};
  }
  const Head head = heads_.front();
  if (numericalLeft && ranking_->numerical_[numerical_].row.pValue < head.row->pValue) {
    return Place{numericalList, numerical_++};
  }
  // The list's next row takes the head's place; an ended list gives it up to the last.
  if (head.position + 1 < ends_[head.list]) {
    heads_.front() = Head{&ranking_->shards_[head.list].rows[head.position + 1], head.list, head.position + 1};
  } else {
    heads_.front() = heads_.back();
    heads_.pop_back();
  }
  if (!heads_.empty()) siftDown(0);
  return Place{head.list, head.position};
}

std::optional<FeatureWithPValue> FeatureRanking::next() {
  if (served_ == built_.size() && !buildBatch()) return std::nullopt;
  return std::move(built_[served_++]);
}

bool FeatureRanking::buildBatch() {
  taken_.clear();
  while (taken_.size() < kBatchSize) {
    const std::optional<Place> place = merge_->next();
    if (!place) break;
    taken_.push_back(*place);
  }
  built_.resize(taken_.size());
  served_ = 0;
  tasks_->forEachItem(taken_.size(), kTaskSize, [this](std::size_t i, std::size_t) { built_[i] = build(taken_[i]); });
  return !built_.empty();
}

FeatureWithPValue FeatureRanking::build(const Place& place) {
  if (place.list == shards_.size()) return std::move(numerical_[place.position].row);
  const ExistentialRow& row = shards_[place.list].rows[place.position];
  return FeatureWithPValue{texts_->order.featureOf(row.key, texts_->pairedFactors), row.pValue,
                           existentialMeanScore(ExistentialFactorAggregate{0.0, row.scoreSum, row.count}),
                           mpz_class(static_cast<unsigned long>(row.count))};
}

void FeatureRanking::RowsText::grow(std::size_t needed) {
  const std::size_t capacity = std::max(needed, 2 * capacity_);
  std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
  std::copy(data_.get(), data_.get() + size_, grown.get());
  data_ = std::move(grown);
  capacity_ = capacity;
}

// The row's pieces copied into room made once: the longest number texts fit.
void FeatureRanking::appendRow(RowsText& text, const Place& place) const {
  if (place.list == shards_.size()) {
    std::string row;
    appendFeatureRow(row, numerical_[place.position].row);
    char* const at = text.room(row.size() + 1);
    *std::copy(row.begin(), row.end(), at) = newlineByte;
    text.endAt(at + row.size() + 1);
    return;
  }
  const ExistentialRow& row = shards_[place.list].rows[place.position];
  const FeaturoidOrder::TextPieces pieces = texts_->order.featureTextPieces(row.key, texts_->pairedFactors);
  constexpr std::size_t kNumbersRoom = 3 * rowTabText.size() + std::numeric_limits<std::uint32_t>::digits10 + 1 +
                                       support::fixedDigitsTextBound(kMeanScoreDigits) +
                                       support::fixedDigitsTextBound(kPValueDigits) + 1;
  char* at = text.room(pieces.size + kNumbersRoom);
  for (std::size_t p = 0; p < pieces.count; ++p) at = std::copy(pieces.pieces[p].begin(), pieces.pieces[p].end(), at);
  // The fields of appendFeatureRow.
  at = std::copy(rowTabText.begin(), rowTabText.end(), at);
  at = std::to_chars(at, at + std::numeric_limits<std::uint32_t>::digits10 + 1, row.count).ptr;
  at = std::copy(rowTabText.begin(), rowTabText.end(), at);
  at = writeMeanScoreText(at, existentialMeanScore(ExistentialFactorAggregate{0.0, row.scoreSum, row.count}));
  at = std::copy(rowTabText.begin(), rowTabText.end(), at);
  at = writePValueText(at, row.pValue);
  *at++ = newlineByte;
  text.endAt(at);
}

// Splitters taken from a regular sample of every list, sorted; each list's bound of a
// splitter is the first of its rows that the splitter does not follow. On the threads.
std::vector<std::vector<std::size_t>> FeatureRanking::partBounds(std::size_t ranges) const {
  std::vector<Place> sample;
  for (std::size_t list = 0; list < listCount(); ++list) {
    const std::size_t size = listSize(list);
    const std::size_t step = std::max<std::size_t>(1, size / (ranges * kSamplesPerPart));
    for (std::size_t position = 0; position < size; position += step) sample.push_back(Place{list, position});
  }
  support::parallelSort(sample, [this](const Place& a, const Place& b) { return before(a, b); }, *tasks_);
  std::vector<std::vector<std::size_t>> bounds(ranges + 1, std::vector<std::size_t>(listCount(), 0));
  for (std::size_t list = 0; list < listCount(); ++list) bounds[ranges][list] = listSize(list);
  tasks_->run(ranges - 1, [&](std::size_t splitterNumber) {
    const std::size_t r = splitterNumber + 1;
    const Place splitter = sample[sample.size() * r / ranges];
    for (std::size_t list = 0; list < listCount(); ++list) {
      std::size_t low = 0;
      std::size_t high = listSize(list);
      while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (before(Place{list, middle}, splitter)) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      bounds[r][list] = low;
    }
  });
  return bounds;
}

// The merged order is cut into parts, each merged and written on a thread of its own, a
// window of parts at a time in the making; the parts are written out in order, each as
// soon as it is made.
void FeatureRanking::printRows(std::ostream& out) {
  if (!built_.empty()) support::fatal("the rows of a ranking printed after it was pulled");
  std::size_t rows = 0;
  for (std::size_t list = 0; list < listCount(); ++list) rows += listSize(list);
  const std::size_t parts = std::max<std::size_t>(1, rows / kRowsPerPart);
  const std::vector<std::vector<std::size_t>> bounds = partBounds(parts);
  const unsigned threads = tasks_->threadCount();
  const std::size_t window = std::min(parts, threads > 1 ? std::size_t{4} * threads : 1);
  std::vector<RowsText> texts(window);
  std::vector<std::exception_ptr> failures(window);
  support::OutputBuffer buffer(out);
  // Last: the parts in the making are waited for before what they write to goes.
  support::TaskPipeline making(threads);
  const auto writePart = [&](std::size_t part) {
    making.awaitOldest();
    const std::size_t slot = part % window;
    if (failures[slot]) std::rethrow_exception(failures[slot]);
    buffer.writeThrough(texts[slot].view());
  };
  for (std::size_t part = 0; part < parts; ++part) {
    if (part >= window) writePart(part - window);
    making.start([&, part] {
      const std::size_t slot = part % window;
      try {
        texts[slot].clear();
        Merge merge(*this, bounds[part], bounds[part + 1]);
        while (const std::optional<Place> place = merge.next()) appendRow(texts[slot], *place);
      } catch (...) {
        failures[slot] = std::current_exception();
      }
    });
  }
  for (std::size_t part = parts - window; part < parts; ++part) writePart(part);
  buffer.flush();
}

support::StreamPtr<FeatureWithPValue> cartesianFeatureFilter(support::StreamPtr<FeatureWithPValue> ranked) {
  return std::make_unique<CartesianRowFilter>(std::move(ranked));
}

}  // namespace vantu
