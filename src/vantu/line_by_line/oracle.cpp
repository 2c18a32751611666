/*
 * Writes, item by item, the best-scoring text among the main output and its alternatives.
 * runOracleItemBased resolves the sources, has every output scored by the main metric against the
 * same input and expected data, and then draws one list of candidates per item, from which
 * selectBestRecord picks the text to write. The standard input check comes before the candidate
 * source is made, since each output needs its own reading of the shared data.
 */
#include "vantu/line_by_line/oracle.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "support/paths.hpp"
#include "vantu/evaluation/preprocessing.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/value_choice.hpp"
#include "vantu/scoring/row_texts.hpp"
#include "vantu/scoring/scored_line_source.hpp"
#include "vantu/scoring/scored_line_stream.hpp"

namespace vantu {

namespace {

// The alternative outputs that resolve, in order; the others are dropped.
std::vector<SmartSourceSpec> usableAltOutputs(const VantuSpecification& specification,
                                              const std::vector<std::string>& names) {
  std::vector<SmartSourceSpec> usable;
  // The returned vector lives until the loop ends, so the sources can be moved out of it.
  for (SmartSourceResolution& resolution :
       resolveAltOutputs(support::joinPath(specification.outDirectory, specification.testName), names)) {
    // A name that does not resolve is passed over without a message. If none resolves, the main
    // output is the sole candidate and its own texts are written.
    if (auto* source = std::get_if<SmartSourceSpec>(&resolution)) usable.push_back(std::move(*source));
  }
  return usable;
}

// Every output is scored by a stream of its own that reads the input and expected data
// again: standard input may stand for at most one of the sources, and for the input or
// the expected data only when there is no alternative output.
void refuseStandardInputReadTwice(const DataSource& main, const std::vector<SmartSourceSpec>& alternatives) {
  const ChallengeDataSource& challenge = main.dataSourceChallengeData;
  std::vector<SourceRole> roles{{"the expected data", challenge.challengeDataSourceExpected},
                                {"the input", challenge.challengeDataSourceInput},
                                {"the output", main.dataSourceOut}};
  // One pair of entries stands for all the alternatives, since a second mention is enough to show
  // a repeated reading. Three alternatives give 3 + 2 + 3 = 8 entries.
  if (!alternatives.empty()) {
    roles.push_back({"the expected data of each alternative output", challenge.challengeDataSourceExpected});
    roles.push_back({"the input of each alternative output", challenge.challengeDataSourceInput});
  }
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    // The number counts the usable outputs, not the names given: when the first of two names does
    // not resolve, the second becomes "alternative output 1".
    roles.push_back({"alternative output " + std::to_string(i + 1), alternatives[i]});
  }
  checkStandardInputReadOnce(roles);
}

}  // namespace

// Gives one resolution per name, in the same order and with the failed ones included;
// usableAltOutputs does the dropping.
std::vector<SmartSourceResolution> resolveAltOutputs(const std::string& baseDirectory,
                                                     const std::vector<std::string>& names) {
  std::vector<SmartSourceResolution> resolutions;
  resolutions.reserve(names.size());
  for (const std::string& name : names) {
    resolutions.push_back(getSmartSourceSpec(baseDirectory, std::string(defaultOutFile), name));
  }
  return resolutions;
}

support::StreamPtr<CandidateList> oracleCandidateSource(const Metric& metric, const DataSource& oracleData,
                                                        const std::vector<SmartSourceSpec>& alternatives,
                                                        unsigned threads) {
  // The main output comes first and is there even without alternatives, so there is at least one
  // output to choose from.
  std::vector<SmartSourceSpec> outputs{oracleData.dataSourceOut};
  outputs.insert(outputs.end(), alternatives.begin(), alternatives.end());
  return scoredCandidateSource(metric, oracleData, outputs, threads);
}

// The list must not be empty, as front() is taken unchecked. Each candidate is compared with the
// best so far: where higher is better, scores 0.2, 0.7, 0.5 move the choice to the second, and the
// third does not replace it. The result refers to an element that the span views, so it is valid
// only as long as the caller's records.
const LineRecordView& selectBestRecord(MetricOrdering direction, CandidateList candidates) {
  const LineRecordView* best = &candidates.front();
  for (const LineRecordView& later : candidates.subspan(1)) {
    if (laterValueWins(direction, best->score, later.score)) best = &later;
  }
  return *best;
}

void writeOutputTexts(MetricOrdering direction, support::Stream<CandidateList>& candidates, std::ostream& out) {
  const auto appendChosenOutput = [direction](std::string& row, CandidateList list) {
    row += selectBestRecord(direction, list).output;
  };
  writeRows(candidates, appendChosenOutput, out);
}

void runOracleItemBased(const VantuSpecification& specification, std::ostream& out) {
  const EvaluationScheme scheme = mainEvaluationScheme(specification);
  const DataSource main = collectSingleDataSource(specification);
  // Tested after the main sources are collected, so a failure there is reported ahead of missing
  // alternatives.
  if (!specification.altOutFiles) throw std::runtime_error(std::string(noAltOutputsMessage));
  const std::vector<SmartSourceSpec> alternatives = usableAltOutputs(specification, *specification.altOutFiles);
  refuseStandardInputReadTwice(main, alternatives);
  const Metric& metric = scheme.metric();
  const support::StreamPtr<CandidateList> candidates =
      oracleCandidateSource(metric, applySchemeToDataSource(scheme, main), alternatives, specification.threads);
  // The metric's direction decides what counts as best: for an error measure, the lowest score.
  writeOutputTexts(getMetricOrdering(metric), *candidates, out);
}

}  // namespace vantu
