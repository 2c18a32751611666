/*
 * Supplies the word-list parsers, the conversion of an aggregated result to a MetricOutput, and
 * the correlation and hashed log-loss runners. Correlation collects every number pair and computes
 * its value after the pass. Hashed log-loss drives the pass directly, because its step needs the
 * record number as the hashing seed; its output text is checked while parsing and hashed only in
 * the step.
 */
#include "vantu/evaluation/runners.hpp"

#include "support/accumulators.hpp"
#include "vantu/inputs/item_target_readers.hpp"
#include "vantu/metrics/log_loss_hashed.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

ParserSpecWithoutInput<std::vector<std::string>, std::vector<std::string>> wordListParsers() {
  return {itemTargetAsWords, itemTargetAsLikelyWords};
}

ItemReadings<std::vector<std::string>, std::vector<std::string>> wordListReadings() {
  return {{textAsWords, itemTargetAsWords}, {textAsLikelyWords, itemTargetAsLikelyWords}};
}

MetricOutput AggregatedMetricOutput::withGraph() const {
  return MetricOutput{metricOutputResult, metricOutputGraph.get()};
}

MetricOutput AggregatedMetricOutput::withoutGraph() const {
  return MetricOutput{metricOutputResult, std::nullopt};
}

MetricOutput runCorrelation(const CorrelationFunction& correlation,
                            const LineSourcesSpecification& sources) {
  // Capturing by reference is enough: the value is computed before the runner returns, and the
  // deferred graph that outlives it holds only noGraph.
  auto postProcess = [&correlation](const std::vector<NumberPair>& lastLineFirst) {
    return correlation(lastLineFirst);
  };
  return runProbabilisticFMeasure(SAPearson{}, collectItemsSink<NumberPair>(), postProcess,
                                  noGraph<std::vector<NumberPair>>, sources)
      .withoutGraph();
}

ReadResult<std::string> checkedDistributionText(std::uint32_t bits, const ItemTarget& target) {
  std::string text = itemTargetText(target);
  if (std::optional<ReadFailure> failure = hashedDistributionFailure(bits, text)) return std::move(*failure);
  return text;
}

double expectedWordLogProb(std::uint32_t bits, RecordNumber number, const std::string& expected,
                           const std::string& output) {
  const auto seed = static_cast<std::uint32_t>(number);
  // Building and lookup must share the same bits and seed, or the expected word would be sought in
  // the wrong bucket. Record number 4294967301 (2^32 + 5) gives seed 5.
  ReadResult<HashedDistribution> distribution = buildHashedDistribution(bits, seed, output);
  // The parser's check knew no seed, so a failure that appears only while building is still
  // reported under the record's number.
  if (auto* failure = std::get_if<ReadFailure>(&distribution)) throwUnexpectedData(number, failure->message);
  return lookupHashedLogProb(bits, seed, expected, std::get<HashedDistribution>(distribution));
}

MetricOutput runHashedLogLoss(std::uint32_t bits, const std::function<double(double)>& postProcess,
                              const LineSourcesSpecification& sources) {
  if (bits > kMaxHashedLogLossBits) {
    throw VantuException(failure::OtherException{
        "The bit count of a hashed log-loss metric must be at most " +
        std::to_string(kMaxHashedLogLossBits) + ", not " + std::to_string(bits)});
  }
  const WithoutInputContext context = makeWithoutInputContext(sources);
  const ParserSpecWithoutInput<std::string, std::string> parsers{
      [](const ItemTarget& target) { return ReadResult<std::string>(itemTargetText(target)); },
      [bits](const ItemTarget& target) { return checkedDistributionText(bits, target); }};
  auto step = [bits](RecordNumber number, const ParsedRecordWithoutInput<std::string, std::string>& record) {
    return expectedWordLogProb(bits, number, record.expected, record.output);
  };
  support::Mean mean;
  detail::runPass(withoutInputContextOps, parsers, step, mean, context);
  // A mean log probability of -0.7 becomes a loss of 0.7, which logLossToLikelihood would turn
  // into about 0.497.
  return MetricOutput{SimpleRun{postProcess(-mean.finish())}, std::nullopt};
}

}  // namespace vantu
