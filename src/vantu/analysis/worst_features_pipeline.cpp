#include "vantu/analysis/worst_features_pipeline.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/worker_pool.hpp"
#include "vantu/analysis/feature_ranking.hpp"
#include "vantu/analysis/feature_rows.hpp"
#include "vantu/analysis/featuroid_aggregation.hpp"
#include "vantu/analysis/frequency_threshold.hpp"
#include "vantu/analysis/item_cuts.hpp"
#include "vantu/analysis/item_ranking.hpp"
#include "vantu/analysis/line_factors.hpp"
#include "vantu/analysis/parallel_tasks.hpp"
#include "vantu/features/factor_sets.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/scoring/orderings.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// Ranked items aggregated together, at most this many at a time; the Cartesian pass,
// whose items have many more line factors, in smaller batches.
constexpr std::size_t kBatchSize = 8192;
constexpr std::size_t kCartesianBatchSize = 256;

// The threads of a run: tasks of one batch spread over them, or run on this thread.
class Workers {
 public:
  explicit Workers(unsigned threads)
      : threads_(threads), pool_(threads > 1 ? std::make_shared<support::WorkerPool>(threads) : nullptr) {}

  unsigned threadCount() const { return threads_; }
  support::WorkerPool* pool() { return pool_.get(); }
  const std::shared_ptr<support::WorkerPool>& sharedPool() const { return pool_; }

  // Runs work(i) for every i in [0, count), in tasks of `taskSize` items. The first
  // failure in item order is raised afterwards.
  template <typename Work>
  void forEachItem(std::size_t count, std::size_t taskSize, Work work) {
    const std::size_t tasks = (count + taskSize - 1) / taskSize;
    runTasks(tasks, pool_.get(), [&](std::size_t t) {
      const std::size_t end = std::min(count, (t + 1) * taskSize);
      for (std::size_t i = t * taskSize; i < end; ++i) work(i);
    });
  }

 private:
  unsigned threads_;
  std::shared_ptr<support::WorkerPool> pool_;
};

// The scores of a list, in the order of their positions, as records for the ranking
// stage, each numbered by its place in that order.
class ScoresInOrder final : public support::Stream<LineRecordView> {
 public:
  ScoresInOrder(const std::vector<double>& scores, const std::vector<std::size_t>& order)
      : scores_(scores), order_(order) {}

  std::optional<LineRecordView> next() override {
    if (place_ == order_.size()) return std::nullopt;
    const std::size_t place = place_++;
    return LineRecordView{{}, {}, {}, place, scores_[order_[place]]};
  }

 private:
  const std::vector<double>& scores_;
  const std::vector<std::size_t>& order_;
  std::size_t place_ = 0;
};

class WorstFeaturesPipeline final : public WorstFeatures {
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
    if (!ranked_) rank();
    return filtered_ ? filtered_->next() : ranking_->next();
  }

  void printRows(std::ostream& out) override {
    if (!ranked_) rank();
    if (filtered_) {
      printFeatureRows(*filtered_, out);
    } else {
      ranking_->printRows(out);
    }
  }

 private:
  // The ranking; with --cartesian behind the filter of its Cartesian rows.
  void rank() {
    ranked_ = true;
    const BlackBoxDebuggingOptions& options = extraction_.options;
    Workers workers(threads_);
    auto cuts = std::make_unique<ItemCuts>(cutItems(*records_, extraction_, workers.pool()));
    records_.reset();
    const std::vector<RankedItem> ranked = rankedItems(*cuts);
    const std::uint64_t total = cuts->size();

    auto texts = std::make_shared<RankingTexts>(
        RankingTexts{FeaturoidOrder(cuts->namespaces(), cuts->namespaceCount(), cuts->words(), cuts->shapes()), {}});
    cuts->forgetVocabularies();
    FeaturoidAggregation aggregation(workers.threadCount());
    for (std::size_t first = 0; first < ranked.size(); first += kBatchSize) {
      const std::size_t count = std::min(kBatchSize, ranked.size() - first);
      aggregation.addUnary(*cuts, std::span(ranked).subspan(first, count), options, workers.pool());
    }
    if (options.cartesian) addCartesianFactors(*cuts, ranked, aggregation, *texts, workers);
    cuts.reset();

    std::vector<TestedFeaturoids> tested(aggregation.shardCount());
    const FrequencyThreshold threshold(options.minFrequency);
    workers.forEachItem(tested.size(), 1, [&](std::size_t s) {
      tested[s] = pValueStage(aggregation.shard(s), total, threshold, texts->order);
      sortByPValue(tested[s]);
    });
    ranking_ = std::make_unique<FeatureRanking>(std::move(tested), std::move(texts), workers.sharedPool());
    if (options.cartesian) filtered_ = cartesianFeatureFilter(std::move(ranking_));
  }

  // The kept items in the order of the ranking, each with its rank: sorted by score as
  // the line-by-line driver sorts them, worst first (best first when reversed), and
  // ranked by the ranking stage. A failure to cut an item is raised now: that of the
  // first failing item in this order.
  std::vector<RankedItem> rankedItems(const ItemCuts& cuts) const {
    std::vector<std::size_t> order(cuts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (cuts.size() >= 2) {
      const ResultOrdering ordering = reversed_ ? ResultOrdering::FirstTheBest : ResultOrdering::FirstTheWorst;
      const MetricOrdering direction = getMetricOrdering(mainMetric(specification_));
      order = sortedScorePositions(cuts.scores(), *scoreSortFor(ordering, direction));
    }
    raiseFirstFailure(cuts, order);
    std::vector<RankedItem> ranked;
    ranked.reserve(order.size());
    const support::StreamPtr<Ranked<LineRecordView>> ranks =
        rankStage(reversed_, specification_, std::make_unique<ScoresInOrder>(cuts.scores(), order));
    while (const std::optional<Ranked<LineRecordView>> rank = ranks->next()) {
      ranked.push_back(RankedItem{static_cast<std::uint32_t>(order[rank->element.lineNumber]), rank->rank});
    }
    return ranked;
  }

  static void raiseFirstFailure(const ItemCuts& cuts, const std::vector<std::size_t>& order) {
    if (cuts.failures().empty()) return;
    std::vector<std::size_t> placeOf(cuts.size());
    for (std::size_t place = 0; place < order.size(); ++place) placeOf[order[place]] = place;
    const auto first = std::min_element(cuts.failures().begin(), cuts.failures().end(),
                                        [&](const auto& a, const auto& b) { return placeOf[a.first] < placeOf[b.first]; });
    std::rethrow_exception(first->second);
  }

  // The Cartesian pass: the pairs of every item's paired factors, those whose counts
  // over the run reach both the Cartesian threshold and the minimum frequency (a pair
  // is never more frequent than its factors, and a rarer one is never reported).
  void addCartesianFactors(const ItemCuts& cuts, const std::vector<RankedItem>& ranked,
                           FeaturoidAggregation& aggregation, RankingTexts& texts, Workers& workers) {
    const BlackBoxDebuggingOptions& options = extraction_.options;
    const FrequencyThreshold pairing(std::max(cartesianFrequencyThreshold(options), options.minFrequency));
    const PairedFactors paired(aggregation, pairing, texts.order);
    requirePairsWithinLimit(cuts, paired, workers);
    for (std::size_t first = 0; first < ranked.size(); first += kCartesianBatchSize) {
      const std::size_t count = std::min(kCartesianBatchSize, ranked.size() - first);
      aggregation.addCartesian(cuts, std::span(ranked).subspan(first, count), paired, options, workers.pool());
    }
    texts.pairedFactors = paired.keysInOrder();
  }

  // No item pairs more factors than the limit allows; otherwise the error of the first
  // such item in file order.
  void requirePairsWithinLimit(const ItemCuts& cuts, const PairedFactors& paired, Workers& workers) const {
    const std::size_t runs = std::size_t{4} * workers.threadCount();
    const std::size_t runSize = std::max<std::size_t>(1, (cuts.size() + runs - 1) / runs);
    std::vector<LineFactorScratch> scratch(runs);
    std::vector<std::vector<std::uint32_t>> places(runs);
    workers.forEachItem(cuts.size(), runSize, [&](std::size_t item) {
      const std::size_t run = item / runSize;
      pairedFactorsOf(
          cuts, item, extraction_.options, scratch[run], [&](const FeaturoidKey& key) { return paired.placeOf(key); },
          places[run]);
      requireCartesianPairsWithinLimit(places[run].size(), cuts.lineNumber(item));
    });
  }

  bool reversed_;
  const VantuSpecification& specification_;
  FactorExtraction extraction_;
  support::StreamPtr<LineRecordView> records_;
  unsigned threads_;
  bool ranked_ = false;
  std::unique_ptr<FeatureRanking> ranking_;
  support::StreamPtr<FeatureWithPValue> filtered_;
};

}  // namespace

std::unique_ptr<WorstFeatures> runWorstFeaturesPipeline(bool reversed, const VantuSpecification& specification,
                                                              const BlackBoxDebuggingOptions& options,
                                                              const References* references,
                                                              std::optional<TabularHeader> inputHeader,
                                                              support::StreamPtr<LineRecordView> records,
                                                              unsigned threads) {
  return std::make_unique<WorstFeaturesPipeline>(reversed, specification, options, references,
                                                 std::move(inputHeader), std::move(records), threads);
}

}  // namespace vantu
