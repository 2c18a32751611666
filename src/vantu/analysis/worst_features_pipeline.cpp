#include "vantu/analysis/worst_features_pipeline.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/ordered_tasks.hpp"
#include "vantu/analysis/feature_ranking.hpp"
#include "vantu/analysis/feature_rows.hpp"
#include "vantu/analysis/featuroid_aggregation.hpp"
#include "vantu/analysis/frequency_threshold.hpp"
#include "vantu/analysis/item_cuts.hpp"
#include "vantu/analysis/item_ranking.hpp"
#include "vantu/analysis/line_factors.hpp"
#include "vantu/features/factor_sets.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// The Cartesian pass, whose items have many more line factors than their unary ones,
// aggregates its items at most this many at a time.
constexpr std::size_t kCartesianBatchSize = 256;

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
        tasks_(std::make_shared<support::OrderedTasks>(threads)) {}

  std::optional<FeatureWithPValue> next() override {
    if (!ranked_) rank();
    return filtered_ ? filtered_->next() : ranking_->next();
  }

  void printRows(std::ostream& out) override {
    if (!ranked_) rank();
    if (filtered_) {
      printFeatureRows(*filtered_, out, tasks_->threadCount());
    } else {
      ranking_->printRows(out);
    }
  }

 private:
  // The ranking; with --cartesian behind the filter of its Cartesian rows.
  void rank() {
    ranked_ = true;
    const BlackBoxDebuggingOptions& options = extraction_.options;
    auto cuts = std::make_unique<ItemCuts>(cutItems(*records_, extraction_, *tasks_));
    records_.reset();
    std::optional<FeaturoidOrder> order;
    const std::vector<RankedItem> ranked = rankedItemsWhileOrdering(*cuts, order);
    const std::uint64_t total = cuts->size();

    auto texts = std::make_shared<RankingTexts>(RankingTexts{std::move(*order), {}});
    cuts->forgetVocabularies();
    FeaturoidAggregation aggregation(tasks_->threadCount());
    aggregation.addUnary(*cuts, ranked, options, *tasks_);
    if (options.cartesian) addCartesianFactors(*cuts, ranked, aggregation, *texts);
    cuts.reset();

    const FrequencyThreshold threshold(options.minFrequency);
    std::vector<TestedFeaturoids> tested = tasks_->collect(aggregation.shardCount(), [&](std::size_t s) {
      return pValueStage(aggregation.shard(s), total, threshold, texts->order);
    });
    ranking_ = std::make_unique<FeatureRanking>(std::move(tested), std::move(texts), tasks_);
    if (options.cartesian) filtered_ = cartesianFeatureFilter(std::move(ranking_));
  }

  // The kept items ranked while the order of their featuroids is made beside them, on a
  // thread of its own.
  std::vector<RankedItem> rankedItemsWhileOrdering(const ItemCuts& cuts, std::optional<FeaturoidOrder>& order) const {
    std::exception_ptr orderFailure;
    std::vector<RankedItem> ranked;
    {
      support::TaskPipeline ordering(std::min(tasks_->threadCount(), 2u));
      ordering.start([&] {
        try {
          order.emplace(cuts.namespaces(), cuts.namespaceCount(), cuts.words(), cuts.shapes());
        } catch (...) {
          orderFailure = std::current_exception();
        }
      });
      ranked = rankedItems(cuts);
      ordering.awaitOldest();
    }
    if (orderFailure) std::rethrow_exception(orderFailure);
    return ranked;
  }

  // The kept items in the order of the ranking, each with its rank. A failure to cut an
  // item is raised now: that of the first failing item in this order.
  std::vector<RankedItem> rankedItems(const ItemCuts& cuts) const {
    std::vector<RankedItem> ranked = rankItemsByScore(cuts.scores(), reversed_, specification_, *tasks_);
    raiseFirstFailure(cuts, ranked);
    return ranked;
  }

  static void raiseFirstFailure(const ItemCuts& cuts, const std::vector<RankedItem>& ranked) {
    if (cuts.failures().empty()) return;
    std::vector<std::size_t> placeOf(cuts.size());
    for (std::size_t place = 0; place < ranked.size(); ++place) placeOf[ranked[place].item] = place;
    const auto first = std::min_element(cuts.failures().begin(), cuts.failures().end(),
                                        [&](const auto& a, const auto& b) { return placeOf[a.first] < placeOf[b.first]; });
    std::rethrow_exception(first->second);
  }

  // The Cartesian pass: the pairs of every item's paired factors, those whose counts
  // over the run reach both the Cartesian threshold and the minimum frequency (a pair
  // is never more frequent than its factors, and a rarer one is never reported).
  void addCartesianFactors(const ItemCuts& cuts, const std::vector<RankedItem>& ranked,
                           FeaturoidAggregation& aggregation, RankingTexts& texts) {
    const BlackBoxDebuggingOptions& options = extraction_.options;
    const FrequencyThreshold pairing(std::max(cartesianFrequencyThreshold(options), options.minFrequency));
    const PairedFactors paired(aggregation, pairing, texts.order);
    requirePairsWithinLimit(cuts, paired);
    for (std::size_t first = 0; first < ranked.size(); first += kCartesianBatchSize) {
      const std::size_t count = std::min(kCartesianBatchSize, ranked.size() - first);
      aggregation.addCartesian(cuts, std::span(ranked).subspan(first, count), paired, options, *tasks_);
    }
    texts.pairedFactors = paired.keysInOrder();
  }

  // No item pairs more factors than the limit allows; otherwise the error of the first
  // such item in file order.
  void requirePairsWithinLimit(const ItemCuts& cuts, const PairedFactors& paired) const {
    const std::size_t runs = std::size_t{4} * tasks_->threadCount();
    const std::size_t runSize = std::max<std::size_t>(1, (cuts.size() + runs - 1) / runs);
    std::vector<LineFactorScratch> scratch(runs);
    std::vector<std::vector<std::uint32_t>> places(runs);
    tasks_->forEachItem(cuts.size(), runSize, [&](std::size_t item, std::size_t run) {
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
  std::shared_ptr<support::OrderedTasks> tasks_;  // kept by the ranking
  bool ranked_ = false;
  std::unique_ptr<FeatureRanking> ranking_;
  support::StreamPtr<FeatureWithPValue> filtered_;
};

}  // namespace

std::unique_ptr<WorstFeatures> runWorstFeaturesPipeline(bool reversed, const VantuSpecification& specification,
                                                        const BlackBoxDebuggingOptions& options,
                                                        const References* references,
                                                        std::optional<TabularHeader> inputHeader,
                                                        support::StreamPtr<LineRecordView> records, unsigned threads) {
  return std::make_unique<WorstFeaturesPipeline>(reversed, specification, options, references,
                                                 std::move(inputHeader), std::move(records), threads);
}

}  // namespace vantu
