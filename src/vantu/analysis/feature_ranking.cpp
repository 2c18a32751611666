#include "vantu/analysis/feature_ranking.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "support/fatal.hpp"
#include "vantu/analysis/feature_p_value.hpp"
#include "vantu/analysis/feature_rows.hpp"
#include "vantu/analysis/parallel_tasks.hpp"
#include "vantu/features/factor_sets.hpp"
#include "vantu/features/featuroid_map.hpp"
#include "vantu/scoring/row_texts.hpp"

namespace vantu {

namespace {

// Ascending p-value, then featuroid order: a total order, since no p-value is NaN and no
// two featuroids share a key.
struct RowBefore {
  bool operator()(const ExistentialRow& a, const ExistentialRow& b) const {
    if (a.pValue != b.pValue) return a.pValue < b.pValue;
    return a.key < b.key;
  }
};
constexpr RowBefore rowBefore;

bool numericalRowBefore(const NumericalRow& a, const NumericalRow& b) {
  if (a.row.pValue != b.row.pValue) return a.row.pValue < b.row.pValue;
  return a.namespacePlace < b.namespacePlace;
}

// Rows built together, at most this many at a time, in tasks of this many.
constexpr std::size_t kBatchSize = 65536;
constexpr std::size_t kTaskSize = 1024;

class CartesianFeatureFilter final : public support::Stream<FeatureWithPValue> {
 public:
  explicit CartesianFeatureFilter(support::StreamPtr<FeatureWithPValue> ranked) : ranked_(std::move(ranked)) {}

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
  std::sort(shard.rows.begin(), shard.rows.end(), rowBefore);
  std::sort(shard.numericalRows.begin(), shard.numericalRows.end(), numericalRowBefore);
}

bool FeatureRanking::HeadAfter::operator()(const Head& a, const Head& b) const {
  return rowBefore(ranking->rowAt(b), ranking->rowAt(a));
}

FeatureRanking::FeatureRanking(std::vector<TestedFeaturoids> sorted, std::shared_ptr<const RankingTexts> texts,
                               std::shared_ptr<support::WorkerPool> pool)
    : shards_(std::move(sorted)), texts_(std::move(texts)), pool_(std::move(pool)), heads_(HeadAfter{this}) {
  for (std::size_t s = 0; s < shards_.size(); ++s) {
    if (!shards_[s].rows.empty()) heads_.push(Head{s, 0});
    for (NumericalRow& row : shards_[s].numericalRows) numerical_.push_back(std::move(row));
    shards_[s].numericalRows = {};
  }
  std::sort(numerical_.begin(), numerical_.end(), numericalRowBefore);
}

std::optional<FeatureWithPValue> FeatureRanking::next() {
  if (served_ == built_.size() && !buildBatch()) return std::nullopt;
  return std::move(built_[served_++]);
}

std::size_t FeatureRanking::take(std::size_t count) {
  taken_.clear();
  while (taken_.size() < count && (!heads_.empty() || nextNumerical_ < numerical_.size())) {
    const bool takeNumerical =
        heads_.empty() ||
        (nextNumerical_ < numerical_.size() && numerical_[nextNumerical_].row.pValue < rowAt(heads_.top()).pValue);
    if (takeNumerical) {
      taken_.push_back(Taken{kNumerical, nextNumerical_++});
      continue;
    }
    const Head head = heads_.top();
    heads_.pop();
    taken_.push_back(Taken{head.shard, head.position});
    if (head.position + 1 < shards_[head.shard].rows.size()) heads_.push(Head{head.shard, head.position + 1});
  }
  return taken_.size();
}

bool FeatureRanking::buildBatch() {
  built_.resize(take(kBatchSize));
  served_ = 0;
  const std::size_t tasks = (taken_.size() + kTaskSize - 1) / kTaskSize;
  runTasks(tasks, pool_.get(), [this](std::size_t t) {
    const std::size_t end = std::min(taken_.size(), (t + 1) * kTaskSize);
    for (std::size_t i = t * kTaskSize; i < end; ++i) built_[i] = build(taken_[i]);
  });
  return !built_.empty();
}

FeatureWithPValue FeatureRanking::build(const Taken& taken) {
  if (taken.shard == kNumerical) return std::move(numerical_[taken.position].row);
  const ExistentialRow& row = shards_[taken.shard].rows[taken.position];
  return FeatureWithPValue{texts_->order.featureOf(row.key, texts_->pairedFactors), row.pValue,
                           existentialMeanScore(ExistentialFactorAggregate{0.0, row.scoreSum, row.count}),
                           mpz_class(static_cast<unsigned long>(row.count))};
}

void FeatureRanking::appendRow(std::string& text, const Taken& taken) const {
  if (taken.shard == kNumerical) return appendFeatureRow(text, numerical_[taken.position].row);
  const ExistentialRow& row = shards_[taken.shard].rows[taken.position];
  texts_->order.appendFeatureText(text, row.key, texts_->pairedFactors);
  appendPrependedTabs(text, {std::to_string(row.count),
                             meanScoreText(existentialMeanScore(ExistentialFactorAggregate{0.0, row.scoreSum, row.count})),
                             pValueText(row.pValue)});
}

void FeatureRanking::printRows(std::ostream& out) {
  if (!built_.empty()) support::fatal("the rows of a ranking printed after it was pulled");
  writeRowBatches([this] { return take(kBatchSize); },
                  [this](std::string& row, std::size_t i) { appendRow(row, taken_[i]); },
                  [this] { return pool_.get(); }, out);
}

support::StreamPtr<FeatureWithPValue> cartesianFeatureFilter(support::StreamPtr<FeatureWithPValue> ranked) {
  return std::make_unique<CartesianFeatureFilter>(std::move(ranked));
}

}  // namespace vantu
