#include "vantu/scoring/item_scoring.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/accumulators.hpp"
#include "vantu/evaluation/generic_road.hpp"
#include "vantu/evaluation/metric_dispatch.hpp"
#include "vantu/evaluation/probabilistic_roads.hpp"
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

ItemTarget wholeLine(const std::string& line) { return RawItemTarget{line}; }

LineSource oneLineSource(std::string_view text, const OneLineColumn& column, RecordNumber number) {
  return LineSource{[line = std::string(text)] { return std::make_unique<OneLine>(line); },
                    column.itemSelector ? column.itemSelector : ItemSelector(wholeLine), column.preprocess,
                    column.sourceSpec, static_cast<std::uint32_t>(number)};
}

// Evaluates the whole item while reading it (the dispatch reads with the selectors and
// preprocessing). The input and expected lines are kept in the first two targets, for
// another output of the item.
class OneLineEvaluationScorer final : public ItemScorer {
 public:
  OneLineEvaluationScorer(const Metric& metric, const OneLineReading& reading) : metric_(metric), reading_(reading) {}

  void read(ItemPlace place, std::string_view input, std::string_view expected, std::string_view output,
            ReadItem& item) const override {
    item.targets[0] = RawItemTarget{std::string(input)};
    item.targets[1] = RawItemTarget{std::string(expected)};
    item.sharedTexts = nullptr;
    evaluate(place, item, output, item);
  }

  void readOtherOutput(ItemPlace place, std::string_view output, const ReadItem& first,
                       ReadItem& item) const override {
    item.sharedTexts = &first;
    evaluate(place, first, output, item);
  }

  double scoreRead(ItemPlace, const ReadItem& item) const override {
    if (!item.score) std::rethrow_exception(item.failure);
    return *item.score;
  }

 private:
  // The score of the input and expected lines kept in `lines` with the output, or the
  // failure, into `item`.
  void evaluate(ItemPlace place, const ReadItem& lines, std::string_view output, ReadItem& item) const {
    item.read = {};
    item.failure = nullptr;
    item.score.reset();
    try {
      item.score = scoreByOneLineEvaluation(metric_, reading_, place.number,
                                            std::get<RawItemTarget>(lines.targets[0]).text,
                                            std::get<RawItemTarget>(lines.targets[1]).text, output);
    } catch (...) {
      item.failure = std::current_exception();
    }
  }

  Metric metric_;
  OneLineReading reading_;
};

// ---- the direct roads ----

// The raw target held by `target`, made one when it holds another kind.
RawItemTarget& rawTargetIn(ItemTarget& target) {
  if (!std::holds_alternative<RawItemTarget>(target)) target = RawItemTarget{};
  return std::get<RawItemTarget>(target);
}

// The item of one column: the line selected, then preprocessed. The whole line, or its
// preprocessed text, goes into the target in place. `line` is the scorer's buffer for the
// line text that a selector reads.
void readColumn(const OneLineColumn& column, std::string_view text, std::string& line, ItemTarget& target) {
  if (!column.itemSelector) {
    column.preprocess.apply(text, rawTargetIn(target).text);
    return;
  }
  line.assign(text);
  target = preprocessItemTarget(column.preprocess, column.itemSelector(line));
}

struct ColumnLine {
  Column column;
  const OneLineColumn* reading;
  std::string_view text;
};

// Reads the column into the item; false, the failure kept, when it fails.
bool readNextColumn(const ColumnLine& column, ReadItem& item) {
  const auto index = static_cast<std::size_t>(column.column);
  try {
    readColumn(*column.reading, column.text, item.line, item.targets[index]);
  } catch (...) {
    item.failure = std::current_exception();
    return false;
  }
  item.read[index] = true;
  return true;
}

// Reads the columns in order into the item until one fails.
void readColumns(std::initializer_list<ColumnLine> columns, ReadItem& item) {
  item.sharedTexts = nullptr;
  item.read = {};
  item.failure = nullptr;
  item.score.reset();
  for (const ColumnLine& column : columns) {
    if (!readNextColumn(column, item)) return;
  }
}

// Reads the output, the last of the item's `columns`, into `item` beside the other columns
// read into `first`; an item that failed there before its output keeps that failure.
void readOutputBeside(std::size_t columns, const ColumnLine& output, const ReadItem& first, ReadItem& item) {
  item.sharedTexts = &first;
  item.read = {};
  item.failure = nullptr;
  item.score.reset();
  const auto index = static_cast<std::size_t>(output.column);
  const auto readBefore =
      static_cast<std::size_t>(std::count(first.read.begin(), first.read.end(), true)) - (first.read[index] ? 1 : 0);
  if (readBefore + 1 < columns) {
    item.failure = first.failure;
    return;
  }
  readNextColumn(output, item);
}

// The item of a column read with the parser; the reading's failure when the column was
// not read.
template <typename T>
SourceItem<T> parsedColumn(const ReadItem& item, Column column, const ItemParser<T>& parser) {
  const ItemTarget* target = item.target(column);
  if (target == nullptr) std::rethrow_exception(item.failure);
  return parsedSourceItem(parser, *target);
}

template <typename T>
const T& gotItem(const SourceItem<T>& item) {
  return std::get<Got<T>>(item).item;
}

template <typename T>
void throwIfWrong(RecordNumber number, const SourceItem<T>& item) {
  if (const auto* wrong = std::get_if<Wrong>(&item)) throwUnexpectedData(number, wrong->message);
}

// The text of a column read into a raw target; null when the column was not read or its
// target is of another kind.
const std::string* rawText(const ReadItem& item, Column column) {
  const ItemTarget* target = item.target(column);
  if (target == nullptr) return nullptr;
  const auto* raw = std::get_if<RawItemTarget>(target);
  return raw == nullptr ? nullptr : &raw->text;
}

// A pair scorer that values every item through its parsers.
struct NoTextValue {};

// A metric that reads the expected and output items only: both items read in this
// order, a wrong output reported before a wrong expected item, then value(place, e, o).
// With a text value, two raw targets are valued as their texts stand,
// textValue(place, expected text, output text), which the parsers and value would give.
template <typename E, typename O, typename Value, typename TextValue = NoTextValue>
class PairScorer final : public ItemScorer {
 public:
  PairScorer(ParserSpecWithoutInput<E, O> parsers, const OneLineReading& reading, Value value,
             TextValue textValue = {})
      : parsers_(std::move(parsers)), reading_(reading), value_(std::move(value)), textValue_(std::move(textValue)) {}

  void read(ItemPlace, std::string_view, std::string_view expected, std::string_view output,
            ReadItem& item) const override {
    readColumns({{Column::Expected, &reading_.expected, expected}, {Column::Output, &reading_.output, output}}, item);
  }

  void readOtherOutput(ItemPlace, std::string_view output, const ReadItem& first, ReadItem& item) const override {
    readOutputBeside(2, {Column::Output, &reading_.output, output}, first, item);
  }

  double scoreRead(ItemPlace place, const ReadItem& item) const override {
    if constexpr (!std::is_same_v<TextValue, NoTextValue>) {
      const std::string* expected = rawText(item, Column::Expected);
      const std::string* output = rawText(item, Column::Output);
      if (expected != nullptr && output != nullptr) return textValue_(place, *expected, *output);
    }
    const SourceItem<E> expectedItem = parsedColumn(item, Column::Expected, parsers_.expectedParser);
    const SourceItem<O> outputItem = parsedColumn(item, Column::Output, parsers_.outParser);
    throwIfWrong(place.line, outputItem);
    throwIfWrong(place.line, expectedItem);
    return value_(place, gotItem(expectedItem), gotItem(outputItem));
  }

 private:
  ParserSpecWithoutInput<E, O> parsers_;
  OneLineReading reading_;
  Value value_;
  TextValue textValue_;
};

template <typename E, typename O, typename Value, typename TextValue = NoTextValue>
std::unique_ptr<ItemScorer> pairScorer(ParserSpecWithoutInput<E, O> parsers, const OneLineReading& reading,
                                       Value value, TextValue textValue = {}) {
  return std::make_unique<PairScorer<E, O, Value, TextValue>>(std::move(parsers), reading, std::move(value),
                                                              std::move(textValue));
}

// The generic road: the kind's per-item value folded by a fresh final step. A kind that
// values two texts as they stand values raw targets so, without building the items.
template <typename Tag>
std::unique_ptr<ItemScorer> genericScorer(const Tag& tag, const MetricOfTag<Tag>& metric,
                                          const OneLineReading& reading) {
  using Traits = KindTraits<Tag>;
  const auto fold = [metric](const auto& value) {
    auto finalStep = Traits::finalStep(metric);
    finalStep.consume(value);
    return finalStep.finish();
  };
  const auto parsedValue = [traits = Traits(tag), fold](ItemPlace, const auto& e, const auto& o) {
    return fold(traits.step(e, o));
  };
  if constexpr (HasLineValuing<Tag>) {
    return pairScorer(genericRoadParsers<Tag>(), reading, parsedValue,
                      [fold](ItemPlace, std::string_view e, std::string_view o) {
                        return fold(LineValuing<Tag>::value(e, o));
                      });
  } else {
    return pairScorer(genericRoadParsers<Tag>(), reading, parsedValue);
  }
}

// Mean/ m: the mean of m's per-line scores, here of one.
template <typename E, typename O, typename LineScore>
std::unique_ptr<ItemScorer> meanScorer(ParserSpecWithoutInput<E, O> parsers, const OneLineReading& reading,
                                       LineScore lineScore) {
  return pairScorer(std::move(parsers), reading,
                    [lineScore = std::move(lineScore)](ItemPlace, const E& e, const O& o) {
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
  return pairScorer(kindParserSpec(SAPearson{}), reading, [correlation](ItemPlace, double e, double o) {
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
                    [bits, post](ItemPlace place, const std::string& e, const std::string& o) {
                      support::Mean mean;
                      mean.consume(expectedWordLogProb(bits, place.number, e, o));
                      return post(-mean.finish());
                    });
}

double identity(double value) { return value; }

template <typename Tag>
std::unique_ptr<ItemScorer> probabilisticScorer(const Tag& tag, double beta, const OneLineReading& reading) {
  return pairScorer(kindParserSpec(tag), reading,
                    [step = perItemStep(tag), beta](ItemPlace, const auto& e, const auto& o) {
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

  void read(ItemPlace, std::string_view input, std::string_view expected, std::string_view output,
            ReadItem& item) const override {
    readColumns({{Column::Input, &reading_.input, input},
                 {Column::Expected, &reading_.expected, expected},
                 {Column::Output, &reading_.output, output}},
                item);
  }

  void readOtherOutput(ItemPlace, std::string_view output, const ReadItem& first, ReadItem& item) const override {
    readOutputBeside(3, {Column::Output, &reading_.output, output}, first, item);
  }

  double scoreRead(ItemPlace place, const ReadItem& item) const override {
    const SourceItem<std::string> inputItem = parsedColumn(item, Column::Input, textParser_);
    const SourceItem<std::string> expectedItem = parsedColumn(item, Column::Expected, textParser_);
    const SourceItem<std::string> outputItem = parsedColumn(item, Column::Output, textParser_);
    throwIfWrong(place.line, outputItem);
    throwIfWrong(place.line, expectedItem);
    throwIfWrong(place.line, inputItem);
    CharMatchCounts sums;
    sums = addCharMatchCounts(sums, charMatchItemCounts(gotItem(inputItem), gotItem(expectedItem), gotItem(outputItem)));
    return charMatchFMeasure(sums);
  }

 private:
  OneLineReading reading_;
  ItemParser<std::string> textParser_ = itemTargetAsText;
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
