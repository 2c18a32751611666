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

// The records of the two streams paired by position; see openSecondOutputPairs.
class PairedRecords final : public support::Stream<RecordPairView> {
 public:
  PairedRecords(support::StreamPtr<LineRecordView> second, support::StreamPtr<LineRecordView> main)
      : second_(std::move(second)), main_(std::move(main)) {}

  std::optional<RecordPairView> next() override {
    if (!second_) return std::nullopt;
    std::optional<LineRecordView> second = second_->next();
    std::optional<LineRecordView> main = main_->next();
    if (second && main) return RecordPairView{*second, *main};
    // One stream has ended: the other is read to its end, so that its errors show.
    if (second) drain(*second_);
    if (main) drain(*main_);
    second_.reset();
    main_.reset();
    return std::nullopt;
  }

 private:
  static void drain(support::Stream<LineRecordView>& stream) {
    while (stream.next()) {
    }
  }

  support::StreamPtr<LineRecordView> second_;
  support::StreamPtr<LineRecordView> main_;
};

}  // namespace

SmartSourceSpec secondOutputSource(const VantuSpecification& specification, const std::string& otherOut) {
  SmartSourceResolution resolution = getSmartSourceSpec(support::joinPath(specification.outDirectory, specification.testName),
                                                        std::string(defaultOutFile), otherOut);
  if (auto* source = std::get_if<SmartSourceSpec>(&resolution)) return std::move(*source);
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
  checkStandardInputReadOnce({{"the expected data", challenge.challengeDataSourceExpected},
                              {"the input", challenge.challengeDataSourceInput},
                              {"the output", dataSource.dataSourceOut},
                              {"the second output", secondOutput}});
  const EvaluationScheme scheme = mainEvaluationScheme(specification);
  const Metric& metric = scheme.metric();
  const DataSource main = applySchemeToDataSource(scheme, dataSource);
  DataSource second = main;
  second.dataSourceOut = secondOutput;
  auto pairs = std::make_unique<PairedRecords>(scoredLineSource(metric, second, specification.threads),
                                               scoredLineSource(metric, main, specification.threads));
  return orderByScoreChange(ordering, getMetricOrdering(metric), std::move(pairs));
}

}  // namespace vantu
