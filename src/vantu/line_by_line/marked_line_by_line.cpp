/*
 * Prints the scored items with the words of the worst features coloured, in two passes over the
 * same items: the first ranks the features and yields a map of p-values, the second cuts each item
 * into spans against that map and writes its row. When a source is standard input, the first pass
 * stores the records in a KeptRecords and the second replays them from there. The map and the kept
 * records are owned by runLineByLineMarked, because the rows are still being made from them until
 * the last one is written.
 */
#include "vantu/line_by_line/marked_line_by_line.hpp"

#include <cstddef>
#include <iostream>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <variant>

#include "support/text_arena.hpp"
#include "vantu/analysis/worst_features.hpp"
#include "vantu/analysis/worst_features_pipeline.hpp"
#include "vantu/features/feature_filter.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/line_by_line/marked_rows.hpp"
#include "vantu/line_by_line/marking_spans.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/scoring/orderings.hpp"
#include "vantu/scoring/row_texts.hpp"
#include "vantu/scoring/scored_line_stream.hpp"
#include "vantu/scoring/stream_stages.hpp"

namespace vantu {

namespace {

bool isStandardInput(const SmartSourceSpec& source) { return std::holds_alternative<Stdin>(source); }

// One source on standard input is enough to require keeping the records, because a second pass
// over the data would have to read all three again.
bool readsStandardInput(const DataSource& dataSource) {
  const ChallengeDataSource& challenge = dataSource.dataSourceChallengeData;
  return isStandardInput(dataSource.dataSourceOut) || isStandardInput(challenge.challengeDataSourceExpected) ||
         isStandardInput(challenge.challengeDataSourceInput);
}

LineRecordView sameView(const LineRecordView& record) { return record; }

// The scored items of a run whose data come from standard input, which can be read only
// once: kept from the first pass, in file order, for the second.
class KeptRecords {
 public:
  // The records are views, so keepRecord gets arena_ to hold their texts for as long as this
  // object lives.
  void keepAll(support::Stream<LineRecordView>& records) {
    while (std::optional<LineRecordView> record = records.next()) records_.push_back(keepRecord(arena_, *record));
  }

  // In the order in which they were kept.
  support::StreamPtr<LineRecordView> inKeptOrder() const {
    // The order is the identity, 0, 1, 2 for three records. Each call builds a new stream, which
    // matters because the records are replayed twice: for the ranking and for the printing.
    std::vector<std::size_t> order(records_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    return std::make_unique<ListStream<LineRecordView, LineRecordView>>(records_, std::move(order), sameView);
  }

  // Must live as long as the views in records_. FirstPass holds this object through a pointer, so
  // its address stays the same when the pass is returned.
  support::TextArena arena_;
  std::vector<LineRecordView> records_;
};

// The first pass: the first hundred features of the ranking of all items, as
// --worst-features ranks them with the same ordering.
struct FirstPass {
  std::vector<FeatureWithPValue> worstFeatures;
  // With standard input: the items and the references, for the second pass.
  std::unique_ptr<KeptRecords> kept;
  // A copy, because the second pass over kept records runs after the first runScoredLineStream
  // call has returned.
  std::optional<References> references;
};

// The items are asked for in file order whatever the run's ordering; `ranked` only sets the
// direction in which the features are ranked.
FirstPass rankWorstFeatures(ResultOrdering ranked, const VantuSpecification& specification,
                            const BlackBoxDebuggingOptions& options, std::optional<TabularHeader> inputHeader) {
  return runScoredLineStream(
      ResultOrdering::KeepTheOriginalOrder, specification,
      [&](const std::optional<References>& references, support::StreamPtr<LineRecordView> records) {
        FirstPass pass;
        if (readsStandardInput(collectSingleDataSource(specification))) {
          pass.kept = std::make_unique<KeptRecords>();
          // This drains the stream, so `records` is replaced below by a stream over the kept
          // items; otherwise the ranking would find nothing left to read.
          pass.kept->keepAll(*records);
          pass.references = references;
          records = pass.kept->inKeptOrder();
        }
        const support::StreamPtr<FeatureWithPValue> features =
            runWorstFeaturesPipeline(ranked == ResultOrdering::FirstTheBest, specification, options,
                                     references ? &*references : nullptr, std::move(inputHeader), std::move(records),
                                     specification.threads);
        // The list is taken here because the feature stream is a local of this callback and ends
        // with it.
        pass.worstFeatures = takeFirstHundred(*features);
        return pass;
      });
}

// The second pass over the records: the filter, then one marked row per item.
void printMarkedRows(const std::optional<std::string>& featureFilter, const FactorExtraction& extraction,
                     const FeaturePValueMap& worstFeatures, ChunkRenderer renderer,
                     support::StreamPtr<LineRecordView> records, unsigned threads) {
  // The cutting refers to the map without copying it. It does not depend on the filter, which
  // changes which items are shown but not how their words are marked.
  const SpanCutting cutting(worstFeatures, extraction);
  const support::StreamPtr<LineRecordView> shown =
      filterItemsByFeature(featureFilter, extraction, std::move(records), threads);
  writeMarkedRows(*shown, cutting, renderer, std::cout, threads);
}

}  // namespace

support::TerminalColours detectTerminalColours() {
  try {
    return support::queryTerminalColours();
  } catch (const std::runtime_error&) {
    return support::TerminalColours::Plain;
  }
}

void runLineByLineMarked(ResultOrdering ordering, const std::optional<std::string>& featureFilter,
                         const VantuSpecification& specification, const BlackBoxDebuggingOptions& options) {
  const ChunkRenderer renderer = chunkRendererFor(detectTerminalColours());
  std::cerr << lookingForWorstFeaturesMessage << '\n';
  const ResultOrdering ranked = worstFeaturesOrdering(ordering);
  FirstPass first = rankWorstFeatures(ranked, specification, options, specificationInputHeader(specification));
  // Features that cannot mark a word are skipped here, so the map may hold fewer than a hundred
  // entries.
  const FeaturePValueMap worstFeatures = featurePValueMapOf(first.worstFeatures);

  // Read a second time because the first pass consumed its own header. secondPass moves this one
  // away, so just one of the two branches below may call it.
  std::optional<TabularHeader> inputHeader = specificationInputHeader(specification);
  const auto secondPass = [&](const std::optional<References>& references, support::StreamPtr<LineRecordView> records) {
    const FactorExtraction extraction{specification.tokenizer, options, references ? &*references : nullptr,
                                      std::move(inputHeader)};
    printMarkedRows(featureFilter, extraction, worstFeatures, renderer, std::move(records), specification.threads);
  };
  // Nothing was kept, so no source is standard input and the data can be opened and scored again,
  // this time in the run's ordering.
  if (!first.kept) {
    runScoredLineStream(ordering, specification, secondPass);
    return;
  }
  // The kept items in the run's order, as the line-by-line driver orders them.
  secondPass(first.references, orderLineRecords(ordering, getMetricOrdering(mainMetric(specification)),
                                                first.kept->inKeptOrder(), specification.threads));
}

}  // namespace vantu
