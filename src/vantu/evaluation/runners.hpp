#pragma once

// The evaluation runners: one streaming pass over the records of an evaluation context,
// each record numbered (from the output source's first line number), checked before the
// next one is read, turned into a per-item value and handed to a final step or an
// aggregator. The pass owns every file it opens; all of them are released when the pass
// ends, normally or by an exception, and before any post-processing runs. Runners catch
// nothing and return no partial result.
//
// A sink (final step or aggregator) is an object with consume(value), called for every
// value in line order, and finish(), called once at the end. A consume that returns a
// bool stops the pass early when it returns false; nothing more is read then.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/lazy.hpp"
#include "vantu/results.hpp"
#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/evaluation/line_pass.hpp"
#include "vantu/metrics/metric_kinds.hpp"

namespace vantu {

namespace detail {

template <typename Sink, typename V>
bool feedSink(Sink& sink, V&& value) {
  if constexpr (std::is_same_v<decltype(sink.consume(std::forward<V>(value))), bool>) {
    return sink.consume(std::forward<V>(value));
  } else {
    sink.consume(std::forward<V>(value));
    return true;
  }
}

// Numbers the records of the context, checks each with `step` (given the number and the
// parsed record) and feeds the present values to the sink. Every stream of the pass is
// a local of this function, so leaving it releases every file. A regular expression
// that exceeds its limit while a record is read names the record's line.
template <typename Ops, typename Context, typename E, typename O, typename Step, typename Sink>
void runPass(const Ops& ops, const ParserSpecWithoutInput<E, O>& parsers, Step& step, Sink& sink,
             const Context& context) {
  auto records = ops.recordSource(context, parsers);
  RecordNumber number = ops.firstLineNumber(context);
  // The line of the record being read: its number until it is read (a filtered record
  // stream names the lines it drops itself), then the line it carries.
  RecordNumber line = number;
  try {
    while (auto record = records->next()) {
      line = record->line;
      auto value = ops.checkStep(step, std::make_pair(number, std::move(*record)));
      line = ++number;
      if (value && !feedSink(sink, std::move(*value))) return;
    }
  } catch (const support::RegexLimitExceeded& limit) {
    throw RegexLimitOnLine(limit, line);
  }
}

}  // namespace detail

// The graph of a metric without a calibration graph: none, whatever the argument.
template <typename T>
std::optional<GraphSeries> noGraph(const T&) {
  return std::nullopt;
}

// Runs the pass and returns finalStep.finish(). The per-item step receives the parsed
// record alone (not its number).
template <typename Ops, typename Context, typename E, typename O, typename Step, typename FinalStep>
auto runMetricWithFinalStep(const Ops& ops, const ParserSpecWithoutInput<E, O>& parsers, Step step,
                            FinalStep finalStep, const Context& context) {
  auto numberedStep = [&step](RecordNumber, const auto& parsedRecord) { return step(parsedRecord); };
  detail::runPass(ops, parsers, numberedStep, finalStep, context);
  return finalStep.finish();
}

// A graph computed only when it is first read, then kept; copies share it.
using DeferredGraph = support::Lazy<std::optional<GraphSeries>>;

// The result of the aggregating runner: the value, and the graph of the same aggregated
// value, computed only when asked for (so a failing graph never touches the value).
struct AggregatedMetricOutput {
  MetricResult metricOutputResult;
  DeferredGraph metricOutputGraph;

  // The MetricOutput with the graph read now.
  MetricOutput withGraph() const;
  // The MetricOutput without its graph; the graph is never computed.
  MetricOutput withoutGraph() const;
};

// Runs the pass into the aggregator, then, with every file released, returns
// SimpleRun(postProcess(v)) and the deferred graph(v) of the aggregated value v. The
// per-item step receives (record number, parsed record).
template <typename Ops, typename Context, typename E, typename O, typename Step, typename Aggregator,
          typename PostProcess, typename Graph>
AggregatedMetricOutput runAggregatedMetric(const Ops& ops, const ParserSpecWithoutInput<E, O>& parsers,
                                           Step step, Aggregator aggregator, PostProcess postProcess,
                                           Graph graph, const Context& context) {
  detail::runPass(ops, parsers, step, aggregator, context);
  auto aggregated = aggregator.finish();
  const MetricValue value = postProcess(aggregated);
  return AggregatedMetricOutput{
      SimpleRun{value},
      DeferredGraph::of([aggregated = std::move(aggregated), graph = std::move(graph)]() -> std::optional<GraphSeries> {
        return graph(aggregated);
      })};
}

// parse(text of the target): a raw target's text is read in place, not copied.
template <typename Parse>
auto parseTargetText(const ItemTarget& target, Parse parse) {
  if (const auto* raw = std::get_if<RawItemTarget>(&target)) return parse(std::string_view(raw->text));
  const std::string text = itemTargetText(target);
  return parse(std::string_view(text));
}

// The expected and output parsers of a kind, applied to the text of the item target.
template <typename Tag>
ParserSpecWithoutInput<typename KindTraits<Tag>::Expected, typename KindTraits<Tag>::Output>
kindParserSpec(const Tag&) {
  return {[](const ItemTarget& target) { return parseTargetText(target, KindTraits<Tag>::parseExpected); },
          [](const ItemTarget& target) { return parseTargetText(target, KindTraits<Tag>::parseOutput); }};
}

// The kind's item readings: its readers of a text, in place or through the item target.
template <typename Tag>
ItemReadings<typename KindTraits<Tag>::Expected, typename KindTraits<Tag>::Output> kindItemReadings(const Tag& tag) {
  const auto targets = kindParserSpec(tag);
  return {{&KindTraits<Tag>::parseExpected, targets.expectedParser}, {&KindTraits<Tag>::parseOutput, targets.outParser}};
}

// The word-list pair: expected items as their white-space separated words, output items
// as the words whose probability is at least 0.5 ("word:prob"; a bare word counts as
// certain). The elements of a selected JSON array are taken as they are on both sides.
ParserSpecWithoutInput<std::vector<std::string>, std::vector<std::string>> wordListParsers();
// The same pair as item readings.
ItemReadings<std::vector<std::string>, std::vector<std::string>> wordListReadings();

// The per-item values of the sources folded by the final step: by the line pass without
// a filter, by the record zip with one.
template <typename E, typename O, typename Step, typename FinalStep>
auto foldItemValues(const ItemReadings<E, O>& readings, const Step& step, FinalStep finalStep,
                    const LineSourcesSpecification& sources) {
  if (std::holds_alternative<NoFilter>(sources.filter)) {
    runLinePass(readings, step, finalStep, sources.expectedSource, sources.outSource, sources.threads);
    return finalStep.finish();
  }
  const ParserSpecWithoutInput parsers{readings.expected.fromTarget, readings.output.fromTarget};
  auto recordStep = [&step](const auto& record) { return step(record.expected, record.output); };
  return runMetricWithFinalStep(filteredContextOps, parsers, recordStep, std::move(finalStep),
                                std::get<WithoutInputButFiltered>(makeWithoutInputContext(sources)));
}

// Runs a kind's parsers and per-item step through the aggregating runner, over the
// context of the sources (filtered when their filter is not NoFilter).
template <typename Tag, typename Aggregator, typename PostProcess, typename Graph>
AggregatedMetricOutput runProbabilisticFMeasure(const Tag& tag, Aggregator aggregator,
                                                PostProcess postProcess, Graph graph,
                                                const LineSourcesSpecification& sources) {
  const auto step = perItemStep(tag);
  auto aggregated = foldItemValues(kindItemReadings(tag), step, std::move(aggregator), sources);
  const MetricValue value = postProcess(aggregated);
  return AggregatedMetricOutput{
      SimpleRun{value},
      DeferredGraph::of([aggregated = std::move(aggregated), graph = std::move(graph)]() -> std::optional<GraphSeries> {
        return graph(aggregated);
      })};
}

using CorrelationFunction = std::function<double(const std::vector<std::pair<double, double>>&)>;

// Pearson or Spearman: the (expected, output) number pairs of all lines, the last line's
// first, given to the correlation function. SimpleRun, no graph.
MetricOutput runCorrelation(const CorrelationFunction& correlation,
                            const LineSourcesSpecification& sources);

// The bit counts the hashed runner accepts: 0 to 31 (2^bits buckets per output line).
inline constexpr std::uint32_t kMaxHashedLogLossBits = 31;

// LogLossHashed (post = identity) and LikelihoodHashed (post = logLossToLikelihood):
// post(−mean) of the log probabilities of the expected words in the hashed distributions
// of the output lines, each line hashed with its record number as seed. A bit count above
// 31 is refused before anything is read (OtherException).
MetricOutput runHashedLogLoss(std::uint32_t bits, const std::function<double(double)>& postProcess,
                              const LineSourcesSpecification& sources);

// The output parser of the hashed runner: the item's text when a distribution can be
// built from it, else the builder's message.
ReadResult<std::string> checkedDistributionText(std::uint32_t bits, const ItemTarget& target);
// The per-item step of the hashed runner: the log probability of the expected word in the
// output's distribution hashed with the record number (its low 32 bits) as seed.
double expectedWordLogProb(std::uint32_t bits, RecordNumber number, const std::string& expected,
                           const std::string& output);

inline double logLossToLikelihood(double logLoss) { return std::exp(-logLoss); }

}  // namespace vantu
