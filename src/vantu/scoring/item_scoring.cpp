#include "vantu/scoring/item_scoring.hpp"

#include <array>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/accumulators.hpp"
#include "vantu/evaluation/generic_road.hpp"
#include "vantu/evaluation/metric_dispatch.hpp"
#include "vantu/evaluation/runners.hpp"
#include "vantu/inputs/item_target_readers.hpp"
#include "vantu/metrics/char_match.hpp"
#include "vantu/metrics/metric_kinds.hpp"
#include "vantu/metrics/spearman.hpp"

namespace vantu {

namespace {

// ---- the literal form ----

class OneLine final : public support::LineStream {
 public:
  explicit OneLine(std::string line) : line_(std::move(line)) {}
  std::optional<std::string_view> next() override {
    if (given_) return std::nullopt;
    given_ = true;
    return std::string_view(line_);
  }

 private:
  std::string line_;
  bool given_ = false;
};

LineSource oneLineSource(std::string_view text, const OneLineColumn& column, RecordNumber number) {
  return LineSource{[line = std::string(text)] { return std::make_unique<OneLine>(line); }, column.itemSelector,
                    column.preprocess,
                    column.sourceSpec, static_cast<std::uint32_t>(number)};
}

class OneLineEvaluationScorer final : public ItemScorer {
 public:
  OneLineEvaluationScorer(const Metric& metric, const OneLineReading& reading) : metric_(metric), reading_(reading) {}
  double score(RecordNumber number, std::string_view input, std::string_view expected,
               std::string_view output) override {
    return scoreByOneLineEvaluation(metric_, reading_, number, input, expected, output);
  }

 private:
  Metric metric_;
  OneLineReading reading_;
};

// ---- the direct roads ----

// The item of one column as its one-line source gives it: the line selected, then
// preprocessed. `line` is the scorer's buffer for the line text.
ItemTarget columnTarget(const OneLineColumn& column, std::string& line, std::string_view text) {
  line.assign(text);
  return preprocessItemTarget(column.preprocess, column.itemSelector(line));
}

template <typename T>
const T& gotItem(const SourceItem<T>& item) {
  return std::get<Got<T>>(item).item;
}

template <typename T>
void throwIfWrong(RecordNumber number, const SourceItem<T>& item) {
  if (const auto* wrong = std::get_if<Wrong>(&item)) throwUnexpectedData(number, wrong->message);
}

// A metric that reads the expected and output items only: both items read in this
// order, a wrong output reported before a wrong expected item, then value(number, e, o).
template <typename E, typename O, typename Value>
class PairScorer final : public ItemScorer {
 public:
  PairScorer(ParserSpecWithoutInput<E, O> parsers, const OneLineReading& reading, Value value)
      : parsers_(std::move(parsers)), reading_(reading), value_(std::move(value)) {}

  double score(RecordNumber number, std::string_view, std::string_view expected,
               std::string_view output) override {
    const SourceItem<E> expectedItem =
        parsedSourceItem(parsers_.expectedParser, columnTarget(reading_.expected, line_, expected));
    const SourceItem<O> outputItem = parsedSourceItem(parsers_.outParser, columnTarget(reading_.output, line_, output));
    throwIfWrong(number, outputItem);
    throwIfWrong(number, expectedItem);
    return value_(number, gotItem(expectedItem), gotItem(outputItem));
  }

 private:
  ParserSpecWithoutInput<E, O> parsers_;
  OneLineReading reading_;
  Value value_;
  std::string line_;
};

template <typename E, typename O, typename Value>
std::unique_ptr<ItemScorer> pairScorer(ParserSpecWithoutInput<E, O> parsers, const OneLineReading& reading,
                                       Value value) {
  return std::make_unique<PairScorer<E, O, Value>>(std::move(parsers), reading, std::move(value));
}

// The generic road: the kind's per-item value folded by a fresh final step.
template <typename Tag>
std::unique_ptr<ItemScorer> genericScorer(const Tag& tag, const MetricOfTag<Tag>& metric,
                                          const OneLineReading& reading) {
  using Traits = KindTraits<Tag>;
  return pairScorer(genericRoadParsers<Tag>(), reading,
                    [traits = Traits(tag), metric](RecordNumber, const auto& e, const auto& o) {
                      auto finalStep = Traits::finalStep(metric);
                      finalStep.consume(traits.step(e, o));
                      return finalStep.finish();
                    });
}

// Mean/ m: the mean of m's per-line scores, here of one.
template <typename E, typename O, typename LineScore>
std::unique_ptr<ItemScorer> meanScorer(ParserSpecWithoutInput<E, O> parsers, const OneLineReading& reading,
                                       LineScore lineScore) {
  return pairScorer(std::move(parsers), reading,
                    [lineScore = std::move(lineScore)](RecordNumber, const E& e, const O& o) {
                      support::Mean mean;
                      mean.consume(lineScore(e, o));
                      return mean.finish();
                    });
}

std::unique_ptr<ItemScorer> meanScorer(const Metric& metric, const Mean& mean, const OneLineReading& reading) {
  const Metric& inner = *mean.innerMetric;
  if (std::holds_alternative<WER>(inner)) {
    return meanScorer(wordListParsers(), reading, [](const TokenList& e, const TokenList& o) {
      const CountPair counts = werItemCounts(e, o);
      return lineErrorRate(counts.first, counts.second);
    });
  }
  if (std::holds_alternative<CER>(inner)) {
    const ParserSpecWithoutInput<CharacterList, CharacterList> characters{itemTargetAsString, itemTargetAsString};
    return meanScorer(characters, reading, [](const CharacterList& e, const CharacterList& o) {
      const CountPair counts = cerItemCounts(e, o);
      return lineErrorRate(counts.first, counts.second);
    });
  }
  if (const auto* multiLabel = std::get_if<MultiLabelFMeasure>(&inner)) {
    return meanScorer(wordListParsers(), reading,
                      [beta = multiLabel->beta, specification = multiLabel->matchingSpecification](
                          const TokenList& e, const TokenList& o) {
                        return lineMultiLabelFMeasure(beta, specification, e, o);
                      });
  }
  // Refused by the dispatch, with its own error, at the first item.
  return std::make_unique<OneLineEvaluationScorer>(metric, reading);
}

std::unique_ptr<ItemScorer> correlationScorer(double (*correlation)(std::span<const std::pair<double, double>>),
                                              const OneLineReading& reading) {
  return pairScorer(kindParserSpec(SAPearson{}), reading, [correlation](RecordNumber, double e, double o) {
    const std::array<NumberPair, 1> pairs{NumberPair(e, o)};
    return correlation(pairs);
  });
}

// The hashed log-loss of one line: the output's distribution hashed with the item number
// as seed, post(−mean) of the one log probability.
std::unique_ptr<ItemScorer> hashedScorer(const Metric& metric, std::uint32_t bits, double (*post)(double),
                                         const OneLineReading& reading) {
  // Refused by the dispatch, with its own error, at the first item.
  if (bits > kMaxHashedLogLossBits) return std::make_unique<OneLineEvaluationScorer>(metric, reading);
  const ParserSpecWithoutInput<std::string, std::string> parsers{
      [](const ItemTarget& target) { return ReadResult<std::string>(itemTargetText(target)); },
      [bits](const ItemTarget& target) { return checkedDistributionText(bits, target); }};
  return pairScorer(parsers, reading,
                    [bits, post](RecordNumber number, const std::string& e, const std::string& o) {
                      support::Mean mean;
                      mean.consume(expectedWordLogProb(bits, number, e, o));
                      return post(-mean.finish());
                    });
}

double identity(double value) { return value; }

template <typename Tag>
std::unique_ptr<ItemScorer> probabilisticScorer(const Tag& tag, double beta, const OneLineReading& reading) {
  return pairScorer(kindParserSpec(tag), reading,
                    [step = perItemStep(tag), beta](RecordNumber, const auto& e, const auto& o) {
                      ProbabilisticFMeasureAccumulator accumulator;
                      accumulator.consume(step(e, o));
                      return probabilisticFMeasure(beta, accumulator.finish());
                    });
}

// CharMatch, the one metric that reads the input: the three items read in the order
// input, expected, output, wrong items reported output first, then expected, then input.
class CharMatchScorer final : public ItemScorer {
 public:
  explicit CharMatchScorer(const OneLineReading& reading) : reading_(reading) {}

  double score(RecordNumber number, std::string_view input, std::string_view expected,
               std::string_view output) override {
    const SourceItem<std::string> inputItem = textItem(reading_.input, input);
    const SourceItem<std::string> expectedItem = textItem(reading_.expected, expected);
    const SourceItem<std::string> outputItem = textItem(reading_.output, output);
    throwIfWrong(number, outputItem);
    throwIfWrong(number, expectedItem);
    throwIfWrong(number, inputItem);
    CharMatchCounts sums;
    sums = addCharMatchCounts(sums, charMatchItemCounts(gotItem(inputItem), gotItem(expectedItem), gotItem(outputItem)));
    return charMatchFMeasure(sums);
  }

 private:
  SourceItem<std::string> textItem(const OneLineColumn& column, std::string_view text) {
    return parsedSourceItem(textParser_, columnTarget(column, line_, text));
  }

  OneLineReading reading_;
  ItemParser<std::string> textParser_ = itemTargetAsText;
  std::string line_;
};

}  // namespace

double scoreByOneLineEvaluation(const Metric& metric, const OneLineReading& reading, RecordNumber number,
                                std::string_view input, std::string_view expected, std::string_view output) {
  const LineSourcesSpecification sources{NoFilter{}, oneLineSource(input, reading.input, number),
                                         oneLineSource(expected, reading.expected, number),
                                         oneLineSource(output, reading.output, number)};
  return extractSimpleRunValue(dispatchMetric(metric, sources).metricOutputResult);
}

std::unique_ptr<ItemScorer> makeItemScorer(const Metric& metric, const OneLineReading& reading) {
  return std::visit(
      [&](const auto& m) -> std::unique_ptr<ItemScorer> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Mean>) {
          return meanScorer(metric, m, reading);
        } else if constexpr (std::is_same_v<M, Pearson>) {
          return correlationScorer(pearsonCorrelation, reading);
        } else if constexpr (std::is_same_v<M, Spearman>) {
          return correlationScorer(spearmanCorrelation, reading);
        } else if constexpr (std::is_same_v<M, LogLossHashed>) {
          return hashedScorer(metric, m.bits, identity, reading);
        } else if constexpr (std::is_same_v<M, LikelihoodHashed>) {
          return hashedScorer(metric, m.bits, logLossToLikelihood, reading);
        } else if constexpr (std::is_same_v<M, CharMatch>) {
          return std::make_unique<CharMatchScorer>(reading);
        } else if constexpr (std::is_same_v<M, ProbabilisticMultiLabelFMeasure>) {
          return probabilisticScorer(SAProbabilisticMultiLabelFMeasure{}, m.beta, reading);
        } else if constexpr (std::is_same_v<M, ProbabilisticSoftFMeasure>) {
          return probabilisticScorer(SAProbabilisticSoftFMeasure{}, m.beta, reading);
        } else {
          using Tag = TagOfMetric<M>;
          static_assert(HasFinalStep<KindTraits<Tag>>, "a metric without a final step needs a road of its own");
          const SAMetric tag = toSingletonMetric(toHelper(metric));
          return genericScorer(std::get<Tag>(tag), m, reading);
        }
      },
      static_cast<const Metric::variant&>(metric));
}

}  // namespace vantu
