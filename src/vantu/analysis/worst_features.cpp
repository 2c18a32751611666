/*
 * Feeds scored items in file order to the worst-features pipeline and prints the resulting rows.
 * One command ranks items by their own score, the other by the change between two outputs, which
 * an adapter stream puts in the score's place so that both share one pipeline. The ranking
 * direction travels separately, as a flag.
 */
#include "vantu/analysis/worst_features.hpp"

#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "vantu/analysis/worst_features_pipeline.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/scoring/orderings.hpp"
#include "vantu/scoring/scored_line_stream.hpp"
#include "vantu/scoring/second_output.hpp"

namespace vantu {

namespace {

// Each pair as one record: the main output's texts and line number, its change of score.
class ScoreChangeRecords final : public support::Stream<LineRecordView> {
 public:
  explicit ScoreChangeRecords(support::StreamPtr<RecordPairView> pairs) : pairs_(std::move(pairs)) {}

  std::optional<LineRecordView> next() override {
    const std::optional<RecordPairView> pair = pairs_->next();
    if (!pair) return std::nullopt;
    LineRecordView record = pair->second;
    // Only the copy's score is replaced. A main score of 0.5 against 0.75 in the other output
    // gives -0.25, which a higher-is-better metric places towards the worst end.
    record.score = scoreChange(*pair);
    return record;
  }

 private:
  support::StreamPtr<RecordPairView> pairs_;
};

}  // namespace

ResultOrdering worstFeaturesOrdering(ResultOrdering ordering) {
  // KeepTheOriginalOrder also becomes worst first, since the ranking needs a direction.
  return ordering == ResultOrdering::FirstTheBest ? ResultOrdering::FirstTheBest : ResultOrdering::FirstTheWorst;
}

void runWorstFeatures(ResultOrdering ordering, const VantuSpecification& specification,
                      const BlackBoxDebuggingOptions& options) {
  std::optional<TabularHeader> inputHeader = specificationInputHeader(specification);
  const ResultOrdering ranked = worstFeaturesOrdering(ordering);
  // The records are asked for unsorted because the pipeline sorts them itself, in the direction of
  // `ranked`.
  runScoredLineStream(ResultOrdering::KeepTheOriginalOrder, specification,
                      [&](const std::optional<References>& references, support::StreamPtr<LineRecordView> records) {
                        // The pipeline reads nothing until its first pull, so the rows are printed
                        // inside this callback, while the references it points to are still there.
                        // The header is moved out, so the callback can serve one run only.
                        const auto features = runWorstFeaturesPipeline(
                            ranked == ResultOrdering::FirstTheBest, specification, options,
                            references ? &*references : nullptr, std::move(inputHeader), std::move(records),
                            specification.threads);
                        features->printRows(std::cout);
                      });
}

void runMostWorseningFeatures(ResultOrdering ordering, const std::string& otherOut,
                              const VantuSpecification& specification, const BlackBoxDebuggingOptions& options) {
  std::optional<TabularHeader> inputHeader = specificationInputHeader(specification);
  const ResultOrdering ranked = worstFeaturesOrdering(ordering);
  // Original order here too: the rank depends on the change of score, which exists only once the
  // records are paired.
  loadSecondOutput(ResultOrdering::KeepTheOriginalOrder, otherOut, specification,
                   [&](const std::optional<References>&, support::StreamPtr<RecordPairView> pairs) {
                     const auto features = runWorstFeaturesPipeline(
                         ranked == ResultOrdering::FirstTheBest, specification, options, nullptr,
                         std::move(inputHeader), std::make_unique<ScoreChangeRecords>(std::move(pairs)),
                         specification.threads);
                     features->printRows(std::cout);
                   });
}

}  // namespace vantu
