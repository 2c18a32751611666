#include "vantu/analysis/worst_features_pipeline.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "support/worker_pool.hpp"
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

// Items read and cut together, at most this many at a time, in tasks of this many; the
// Cartesian pass, whose items have many more line factors, in smaller batches.
constexpr std::size_t kBatchSize = 16384;
constexpr std::size_t kTaskSize = 64;
constexpr std::size_t kCartesianBatchSize = 256;
constexpr std::size_t kCartesianTaskSize = 4;

// The threads of a run: tasks of one batch spread over them, or run on this thread.
class Workers {
 public:
  explicit Workers(unsigned threads)
      : threads_(threads), pool_(threads > 1 ? std::make_shared<support::WorkerPool>(threads) : nullptr) {}

  unsigned threadCount() const { return threads_; }
  support::WorkerPool* pool() { return pool_.get(); }
  const std::shared_ptr<support::WorkerPool>& sharedPool() const { return pool_; }

  // Runs work(i) for every i in [0, count), in tasks of `taskSize` items; on this thread
  // alone unless `parallel`. The first failure in item order is raised afterwards.
  template <typename Work>
  void forEachItem(std::size_t count, std::size_t taskSize, bool parallel, Work work) {
    failures_.assign(count, nullptr);
    const std::size_t tasks = (count + taskSize - 1) / taskSize;
    const auto task = [&](std::size_t t) {
      const std::size_t end = std::min(count, (t + 1) * taskSize);
      for (std::size_t i = t * taskSize; i < end; ++i) {
        try {
          work(i);
        } catch (...) {
          failures_[i] = std::current_exception();
        }
      }
    };
    if (parallel && pool_ && tasks > 1) {
      pool_->run(tasks, task);
    } else {
      for (std::size_t t = 0; t < tasks; ++t) task(t);
    }
    for (const std::exception_ptr& failure : failures_) {
      if (failure) std::rethrow_exception(failure);
    }
  }


 private:
  unsigned threads_;
  std::shared_ptr<support::WorkerPool> pool_;
  std::vector<std::exception_ptr> failures_;
};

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
        threads_(threads == 0 ? support::defaultThreadCount() : threads) {}

  std::optional<FeatureWithPValue> next() override {
    if (!ranking_) ranking_ = rank();
    return ranking_->next();
  }

 private:
  support::StreamPtr<FeatureWithPValue> rank() {
    Workers workers(threads_);
    FeaturoidAggregation aggregation(workers.threadCount());
    std::uint64_t total = 0;
    CountingStream<RankedItem> items(rankStage(reversed_, specification_, std::move(records_)), total);
    std::vector<RankedItem> kept;  // with --cartesian, for the second pass
    std::vector<RankedItem> batch;
    while (readBatch(items, batch)) {
      cutIntoUnaryFactors(batch, workers);
      aggregation.add(std::span(featuroids_.data(), batch.size()), workers.pool());
      if (extraction_.options.cartesian) kept.insert(kept.end(), batch.begin(), batch.end());
    }
    if (extraction_.options.cartesian) addCartesianFactors(kept, aggregation, workers);
    featuroids_.clear();
    pairs_.clear();

    std::vector<TestedFeaturoids> tested(aggregation.shardCount());
    const FrequencyThreshold threshold(extraction_.options.minFrequency);
    workers.forEachItem(tested.size(), 1, true, [&](std::size_t s) {
      tested[s] = pValueStage(aggregation.shard(s), total, threshold);
    });
    TestedFeaturoids sorted = sortByPValue(std::move(tested), workers.pool());
    support::StreamPtr<FeatureWithPValue> ranked =
        rankedFeatureStream(std::move(aggregation), std::move(sorted), workers.sharedPool());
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

  // Without a tokenizer the items are cut on every thread; a tokenizer's patterns are
  // not to be shared between threads.
  bool cutsInParallel() const { return !extraction_.tokenizer; }

  // The header's names are read at their first use: before the threads share them.
  void readHeaderNames() const {
    if (extraction_.inputHeader) extraction_.inputHeader->columnNames();
  }

  static void prepare(std::vector<ItemFeaturoids>& lists, std::size_t count) {
    if (lists.size() < count) lists.resize(count);
  }

  void cutIntoUnaryFactors(const std::vector<RankedItem>& batch, Workers& workers) {
    readHeaderNames();
    prepare(featuroids_, batch.size());
    scratch_.resize(kBatchSize / kTaskSize + 1);
    workers.forEachItem(batch.size(), kTaskSize, cutsInParallel(), [&](std::size_t i) {
      ItemFeaturoids& item = featuroids_[i];
      item.clear();
      item.rank = batch[i].rank;
      item.score = batch[i].element.score;
      appendUnaryLineFactors(extraction_, batch[i].element, scratch_[i / kTaskSize].factors, item);
    });
  }

  // The second pass of --cartesian: every item cut again, the pairs of its frequent
  // existential factors (counted over the whole run) added.
  void addCartesianFactors(const std::vector<RankedItem>& items, FeaturoidAggregation& aggregation,
                           Workers& workers) {
    const FrequencyThreshold frequent(cartesianFrequencyThreshold(extraction_.options));
    const auto isFrequent = [&](std::string_view key, std::uint64_t hash) {
      return frequent.reachedBy(aggregation.countOf(key, hash));
    };
    prepare(featuroids_, kCartesianBatchSize);
    prepare(pairs_, kCartesianBatchSize);
    scratch_.resize(kCartesianBatchSize / kCartesianTaskSize + 1);
    for (std::size_t first = 0; first < items.size(); first += kCartesianBatchSize) {
      const std::size_t count = std::min(kCartesianBatchSize, items.size() - first);
      workers.forEachItem(count, kCartesianTaskSize, cutsInParallel(), [&](std::size_t i) {
        const RankedItem& ranked = items[first + i];
        Scratch& scratch = scratch_[i / kCartesianTaskSize];
        ItemFeaturoids& unary = featuroids_[i];
        unary.clear();
        appendUnaryLineFactors(extraction_, ranked.element, scratch.factors, unary);
        ItemFeaturoids& pairs = pairs_[i];
        pairs.clear();
        pairs.rank = ranked.rank;
        pairs.score = ranked.element.score;
        appendCartesianLineFactors(unary, isFrequent, pairs, scratch.distinct);
      });
      aggregation.add(std::span(pairs_.data(), count), workers.pool());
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
  unsigned threads_;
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
