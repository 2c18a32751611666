/*
 * Scores two outputs of one test set together and hands on one pair of records for each candidate
 * list. openSecondOutputPairs settles both sources and the scheme first, then builds a chain of
 * streams: scored candidate lists, PairedRecords over them, and the ordering on top. The second
 * output comes first both in the list of sources and in the pair, and the two places must agree.
 */
#include "vantu/scoring/second_output.hpp"

#include <memory>
#include <variant>

#include "data/sources/smart_source.hpp"
#include "support/paths.hpp"
#include "vantu/evaluation/preprocessing.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/inputs/missing_path_errors.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/scoring/orderings.hpp"
#include "vantu/scoring/scored_line_source.hpp"
#include "vantu/scoring/scored_line_stream.hpp"

namespace vantu {

namespace {

// The two records of each candidate list: the second output's, then the main one's.
class PairedRecords final : public support::Stream<RecordPairView> {
 public:
  explicit PairedRecords(support::StreamPtr<CandidateList> candidates) : candidates_(std::move(candidates)) {}

  std::optional<RecordPairView> next() override {
    const std::optional<CandidateList> candidates = candidates_->next();
    if (!candidates) return std::nullopt;
    // Index 0 is the second output because openSecondOutputPairs lists its source first; changing
    // one place alone would reverse the change of score.
    return RecordPairView{(*candidates)[0], (*candidates)[1]};
  }

 private:
  support::StreamPtr<CandidateList> candidates_;
};

}  // namespace

SmartSourceSpec secondOutputSource(const VantuSpecification& specification, const std::string& otherOut) {
  SmartSourceResolution resolution = getSmartSourceSpec(support::joinPath(specification.outDirectory, specification.testName),
                                                        std::string(defaultOutFile), otherOut);
  if (auto* source = std::get_if<SmartSourceSpec>(&resolution)) return std::move(*source);
  // Only a NoFile error is reported with the path it carries; any other error falls through to
  // otherOut as typed.
  if (const auto* noFile = std::get_if<NoFile>(&std::get<SmartSourceError>(resolution))) {
    throwNoOutFile(noFile->path);
  }
  throwNoOutFile(otherOut);
}

support::StreamPtr<RecordPairView> openSecondOutputPairs(ResultOrdering ordering, const std::string& otherOut,
                                                         const VantuSpecification& specification) {
  const DataSource dataSource = collectSingleDataSource(specification);
  const SmartSourceSpec secondOutput = secondOutputSource(specification, otherOut);
  const ChallengeDataSource& challenge = dataSource.dataSourceChallengeData;
  // Runs before the scheme is looked up, so a clash over standard input is reported ahead of a
  // missing metric.
  checkStandardInputReadOnce({{"the expected data", challenge.challengeDataSourceExpected},
                              {"the input", challenge.challengeDataSourceInput},
                              {"the output", dataSource.dataSourceOut},
                              {"the second output", secondOutput}});
  const EvaluationScheme scheme = mainEvaluationScheme(specification);
  const Metric& metric = scheme.metric();
  const DataSource main = applySchemeToDataSource(scheme, dataSource);
  // The main output is named again in the list since its position there, not its place in main,
  // decides which half of the pair it becomes.
  auto pairs = std::make_unique<PairedRecords>(
      scoredCandidateSource(metric, main, {secondOutput, main.dataSourceOut}, specification.threads));
  return orderByScoreChange(ordering, getMetricOrdering(metric), std::move(pairs), specification.threads);
}

}  // namespace vantu
