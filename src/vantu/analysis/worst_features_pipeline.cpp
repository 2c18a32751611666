#include "vantu/analysis/worst_features_pipeline.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "support/ordered_tasks.hpp"
#include "vantu/analysis/feature_ranking.hpp"
#include "vantu/analysis/featuroid_aggregation.hpp"
#include "vantu/analysis/frequency_threshold.hpp"
#include "vantu/analysis/item_ranking.hpp"
#include "vantu/analysis/line_factors.hpp"
#include "vantu/features/factor_sets.hpp"
#include "vantu/scoring/stream_stages.hpp"

namespace vantu {

namespace {

using RankedItem = Ranked<LineRecordView>;

// Items read and cut together, at most this many at a time, in tasks of
// support::kItemsPerTask; the Cartesian pass, whose items have many more line factors,
// in smaller batches and tasks.
constexpr std::size_t kBatchSize = 4 * support::kItemBatch;
constexpr std::size_t kCartesianBatchSize = 256;
constexpr std::size_t kCartesianTaskSize = 4;

class WorstFeaturesPipeline final : public support::Stream<FeatureWithPValue> {
 public:
  WorstFeaturesPipeline(bool reversed, const VantuSpecification& specification,
                        const BlackBoxDebuggingOptions& options, const References* references,
                        std::optional<TabularHeader> inputHeader, support::StreamPtr<LineRecordView> records,
                        unsigned threads)
      : reversed_(reversed),
        specification_(specification),
        extraction_{specification.tokenizer, options, references, std::move(inputHeader)},
        records_(std::move(records)),
        tasks_(std::make_shared<support::OrderedTasks>(threads)) {}

  std::optional<FeatureWithPValue> next() override {
    if (!ranking_) ranking_ = rank();
    return ranking_->next();
  }

 private:
  support::StreamPtr<FeatureWithPValue> rank() {
    FeaturoidAggregation aggregation(tasks_->threadCount());
    std::uint64_t total = 0;
    CountingStream<RankedItem> items(rankStage(reversed_, specification_, std::move(records_)), total);
    std::vector<RankedItem> kept;  // with --cartesian, for the second pass
    std::vector<RankedItem> batch;
    while (readBatch(items, batch)) {
      cutIntoUnaryFactors(batch);
      aggregation.add(std::span(featuroids_.data(), batch.size()), *tasks_);
      if (extraction_.options.cartesian) kept.insert(kept.end(), batch.begin(), batch.end());
    }
    if (extraction_.options.cartesian) addCartesianFactors(kept, aggregation);
    featuroids_.clear();
    pairs_.clear();

    const FrequencyThreshold threshold(extraction_.options.minFrequency);
    std::vector<TestedFeaturoids> tested = tasks_->collect(
        aggregation.shardCount(), [&](std::size_t s) { return pValueStage(aggregation.shard(s), total, threshold); });
    TestedFeaturoids sorted = sortByPValue(std::move(tested), *tasks_);
    support::StreamPtr<FeatureWithPValue> ranked =
        rankedFeatureStream(std::move(aggregation), std::move(sorted), tasks_);
    return extraction_.options.cartesian ? cartesianFeatureFilter(std::move(ranked)) : std::move(ranked);
  }

  static bool readBatch(support::Stream<RankedItem>& items, std::vector<RankedItem>& batch) {
    batch.clear();
    while (batch.size() < kBatchSize) {
      std::optional<RankedItem> item = items.next();
      if (!item) break;
      batch.push_back(*item);
    }
    return !batch.empty();
  }

  // The header's names are read at their first use: before the threads share them.
  void readHeaderNames() const {
    if (extraction_.inputHeader) extraction_.inputHeader->columnNames();
  }

  static void prepare(std::vector<ItemFeaturoids>& lists, std::size_t count) {
    if (lists.size() < count) lists.resize(count);
  }

  void cutIntoUnaryFactors(const std::vector<RankedItem>& batch) {
    readHeaderNames();
    prepare(featuroids_, batch.size());
    scratch_.resize(support::OrderedTasks::taskCount(kBatchSize, support::kItemsPerTask));
    tasks_->forEachItem(batch.size(), support::kItemsPerTask, [&](std::size_t i, std::size_t task) {
      ItemFeaturoids& item = featuroids_[i];
      item.clear();
      item.rank = batch[i].rank;
      item.score = batch[i].element.score;
      appendUnaryLineFactors(extraction_, batch[i].element, scratch_[task].factors, item);
    });
  }

  // The second pass of --cartesian: every item cut again, the pairs of its frequent
  // existential factors (counted over the whole run) added.
  void addCartesianFactors(const std::vector<RankedItem>& items, FeaturoidAggregation& aggregation) {
    const FrequencyThreshold frequent(cartesianFrequencyThreshold(extraction_.options));
    const auto isFrequent = [&](std::string_view key, std::uint64_t hash) {
      return frequent.reachedBy(aggregation.countOf(key, hash));
    };
    prepare(featuroids_, kCartesianBatchSize);
    prepare(pairs_, kCartesianBatchSize);
    scratch_.resize(support::OrderedTasks::taskCount(kCartesianBatchSize, kCartesianTaskSize));
    for (std::size_t first = 0; first < items.size(); first += kCartesianBatchSize) {
      const std::size_t count = std::min(kCartesianBatchSize, items.size() - first);
      tasks_->forEachItem(count, kCartesianTaskSize, [&](std::size_t i, std::size_t task) {
        const RankedItem& ranked = items[first + i];
        Scratch& scratch = scratch_[task];
        ItemFeaturoids& unary = featuroids_[i];
        unary.clear();
        appendUnaryLineFactors(extraction_, ranked.element, scratch.factors, unary);
        ItemFeaturoids& pairs = pairs_[i];
        pairs.clear();
        pairs.rank = ranked.rank;
        pairs.score = ranked.element.score;
        appendCartesianLineFactors(unary, isFrequent, pairs, scratch.distinct);
      });
      aggregation.add(std::span(pairs_.data(), count), *tasks_);
    }
  }

  // What one task cuts with, kept from batch to batch.
  struct Scratch {
    std::vector<PeggedFactor> factors;
    std::vector<std::string_view> distinct;
  };

  bool reversed_;
  const VantuSpecification& specification_;
  FactorExtraction extraction_;
  support::StreamPtr<LineRecordView> records_;
  std::shared_ptr<support::OrderedTasks> tasks_;          // kept by the ranked stream
  std::vector<ItemFeaturoids> featuroids_;  // of the batch in hand
  std::vector<ItemFeaturoids> pairs_;       // the Cartesian factors of the batch in hand
  std::vector<Scratch> scratch_;            // one per task
  support::StreamPtr<FeatureWithPValue> ranking_;
};

}  // namespace

support::StreamPtr<FeatureWithPValue> runWorstFeaturesPipeline(bool reversed, const VantuSpecification& specification,
                                                              const BlackBoxDebuggingOptions& options,
                                                              const References* references,
                                                              std::optional<TabularHeader> inputHeader,
                                                              support::StreamPtr<LineRecordView> records,
                                                              unsigned threads) {
  return std::make_unique<WorstFeaturesPipeline>(reversed, specification, options, references,
                                                 std::move(inputHeader), std::move(records), threads);
}

}  // namespace vantu
