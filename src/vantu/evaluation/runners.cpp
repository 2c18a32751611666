#include "vantu/evaluation/runners.hpp"

#include "data/statistics/calibration.hpp"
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

void ProbabilisticFMeasureAccumulator::consume(const ProbabilisticMatchCounts& item) {
  sums_.matchScores.insert(sums_.matchScores.end(), item.matchScores.begin(), item.matchScores.end());
  sums_.probabilities.insert(sums_.probabilities.end(), item.probabilities.begin(),
                             item.probabilities.end());
  sums_.weightedMatchScore = sums_.weightedMatchScore + item.weightedMatchScore;
  sums_.expectedCount = sums_.expectedCount + item.expectedCount;
}

double probabilisticFMeasure(double beta, const ProbabilisticMatchCounts& aggregated) {
  const double calibration = calibrationScore(aggregated.matchScores, aggregated.probabilities);
  const double recall = aggregated.expectedCount == 0
                            ? 1.0
                            : aggregated.weightedMatchScore / static_cast<double>(aggregated.expectedCount);
  const double betaSquared = beta * beta;
  const double denominator = betaSquared * calibration + recall;
  if (denominator == 0.0) return 0.0;
  return (1.0 + betaSquared) * calibration * (recall / denominator);
}

MetricOutput runCorrelation(const CorrelationFunction& correlation,
                            const LineSourcesSpecification& sources) {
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
  ReadResult<HashedDistribution> distribution = buildHashedDistribution(bits, seed, output);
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
  return MetricOutput{SimpleRun{postProcess(-mean.finish())}, std::nullopt};
}

}  // namespace vantu
