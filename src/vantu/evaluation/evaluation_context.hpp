#pragma once

// Reading the expected, output and (where needed) input streams of one evaluation in
// step: the evaluation contexts, the zipping of the item streams into one record per line
// position, the step checks that turn a record into a value, the end of the data or the
// position's error, and the sink that collects per-item values.
//
// Streams pull: nothing is read until the last stage asks, one position is in flight at
// a time, and every stage owns the stages it pulls from, so dropping the last stage (at
// the end, on an early stop or by an exception) releases every file of the pipeline.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "support/regex.hpp"
#include "support/stream.hpp"
#include "vantu/results.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/inputs/selector.hpp"

namespace vantu {

// The number of a record. Counted in 64 bits so that numbering never stops or wraps.
using RecordNumber = std::uint64_t;

// ---- records ----

// The expected and output item parsers of one metric.
template <typename E, typename O>
struct ParserSpecWithoutInput {
  ItemParser<E> expectedParser;
  ItemParser<O> outParser;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <typename E, typename O>
ParserSpecWithoutInput(ItemParser<E>, ItemParser<O>) -> ParserSpecWithoutInput<E, O>;

// Whether the record of a filtered evaluation still had an input line; NotRead when the
// input is not read at all.
enum class InputPosition { NotRead, Present, Ended };

// The records of a line position carry its line of the files (counted from the output
// source's first line number), which the messages of the position name; where a filter
// drops lines it runs ahead of the records' numbers.
template <typename E, typename O>
struct WrappedParsedRecordWithoutInput {
  LazySourceItem<E> expectedItem;
  LazySourceItem<O> outItem;
  InputPosition input = InputPosition::NotRead;
  RecordNumber line = 0;
};

template <typename I, typename E, typename O>
struct WrappedParsedRecordWithInput {
  LazySourceItem<I> inputItem;
  LazySourceItem<E> expectedItem;
  LazySourceItem<O> outItem;
  RecordNumber line = 0;
};

template <typename E, typename O>
struct ParsedRecordWithoutInput {
  E expected;
  O output;
};

template <typename I, typename E, typename O>
struct ParsedRecordWithInput {
  I input;
  E expected;
  O output;
};

// ---- contexts ----

struct WithoutInput {
  LineSource expectedSource;
  LineSource outSource;
};
struct WithoutInputButFiltered {
  Filter filter;
  LineSource inputSource;  // read only for the features the filter tests
  LineSource expectedSource;
  LineSource outSource;
};
using WithoutInputContext = std::variant<WithoutInput, WithoutInputButFiltered>;

struct WithInput {
  Filter filter;
  LineSource inputSource;
  LineSource expectedSource;
  LineSource outSource;
};

// WithoutInput with the expected and output sources for NoFilter, else
// WithoutInputButFiltered with the filter and all three sources.
WithoutInputContext makeWithoutInputContext(const LineSourcesSpecification& sources);
WithInput makeWithInput(const LineSourcesSpecification& sources);

// ---- the errors of a line position ----

// "Line N: Unexpected data [message]".
[[noreturn]] void throwUnexpectedData(RecordNumber number, const std::string& message);

// A regular expression of the preprocessing that exceeded the matcher's limit on the
// line of a record: "regular expression `PATTERN` exceeded the match limit on line N".
class RegexLimitOnLine : public std::runtime_error {
 public:
  RegexLimitOnLine(const support::RegexLimitExceeded& limit, RecordNumber number);
};

// For a position at which at least one stream may have ended: nothing when all have
// ended; TooManyLines / TooFewLines when the expected data and the output disagree, then
// TooManyLinesInInput / TooFewLinesInInput when the input (when known) disagrees with
// them. Returns true when every stream has ended, false when none has.
bool allStreamsEnded(std::optional<bool> inputEnded, bool expectedEnded, bool outputEnded);

// ---- step checks ----

namespace detail {

template <typename Item>
struct ItemValueOf;
template <typename T>
struct ItemValueOf<SourceItem<T>> {
  using type = T;
};
template <typename T>
struct ItemValueOf<LazySourceItem<T>> {
  using type = T;
};
template <typename Item>
using ItemValue = typename ItemValueOf<std::decay_t<Item>>::type;

template <typename T>
const SourceItem<T>& sourceItemOf(const SourceItem<T>& item) {
  return item;
}
template <typename T>
const SourceItem<T>& sourceItemOf(const LazySourceItem<T>& item) {
  return item.get();
}
// A temporary element gives its item away, so that the parsed values are moved into the
// step's record rather than copied.
template <typename T>
SourceItem<T> sourceItemOf(LazySourceItem<T>&& item) {
  return std::move(item).take();
}

template <typename T>
const std::string* wrongMessage(const SourceItem<T>& item) {
  const auto* wrong = std::get_if<Wrong>(&item);
  return wrong ? &wrong->message : nullptr;
}

template <typename T>
bool isDone(const SourceItem<T>& item) {
  return std::holds_alternative<Done>(item);
}

// The check of two items; `inputEnded` tells whether the input line of the position was
// missing, when the input was read at all. The step is given `number`, the messages name
// `line`. The parsed values of temporary elements are moved into the step's record, those
// of the others copied.
template <typename Step, typename EItem, typename OItem>
auto checkTwoItems(Step& step, RecordNumber number, RecordNumber line, EItem&& expectedItem, OItem&& outItem,
                   std::optional<bool> inputEnded)
    -> std::optional<std::invoke_result_t<
        Step&, RecordNumber, ParsedRecordWithoutInput<ItemValue<EItem>, ItemValue<OItem>>>> {
  using E = ItemValue<EItem>;
  using O = ItemValue<OItem>;
  auto&& expected = sourceItemOf(std::forward<EItem>(expectedItem));
  auto&& output = sourceItemOf(std::forward<OItem>(outItem));
  auto* gotExpected = std::get_if<Got<E>>(&expected);
  auto* gotOutput = std::get_if<Got<O>>(&output);
  if (gotExpected && gotOutput && inputEnded != true) {
    return step(number,
                ParsedRecordWithoutInput<E, O>{std::move(gotExpected->item), std::move(gotOutput->item)});
  }
  if (const std::string* message = wrongMessage(output)) throwUnexpectedData(line, *message);
  if (const std::string* message = wrongMessage(expected)) throwUnexpectedData(line, *message);
  allStreamsEnded(inputEnded, isDone(expected), isDone(output));
  return std::nullopt;
}

}  // namespace detail

// The check of one position without input: present step(number, (e, o)) for two Got
// items; UnexpectedData for a Wrong output, then a Wrong expected item; TooManyLines for
// (Done, Got), TooFewLines for (Got, Done); absent for (Done, Done). The items are
// SourceItem or LazySourceItem values (examined here, which parses them).
template <typename Step, typename EItem, typename OItem>
auto checkStepWithoutInput(Step&& step, RecordNumber number, const EItem& expectedItem,
                           const OItem& outItem) {
  return detail::checkTwoItems(step, number, number, expectedItem, outItem, std::nullopt);
}

// The check of one position with input: present for three Got items; UnexpectedData for
// a Wrong output, expected or input item, in that order, naming `line`; then the
// line-count errors of the expected data against the output, then of the input against
// both; absent when all three have ended. Temporary elements give their parsed values to
// the step's record.
template <typename Step, typename IItem, typename EItem, typename OItem>
auto checkStepWithInput(Step&& step, RecordNumber number, RecordNumber line, IItem&& inputItem, EItem&& expectedItem,
                        OItem&& outItem)
    -> std::optional<std::invoke_result_t<
        Step&, RecordNumber,
        ParsedRecordWithInput<detail::ItemValue<IItem>, detail::ItemValue<EItem>,
                              detail::ItemValue<OItem>>>> {
  using I = detail::ItemValue<IItem>;
  using E = detail::ItemValue<EItem>;
  using O = detail::ItemValue<OItem>;
  auto&& input = detail::sourceItemOf(std::forward<IItem>(inputItem));
  auto&& expected = detail::sourceItemOf(std::forward<EItem>(expectedItem));
  auto&& output = detail::sourceItemOf(std::forward<OItem>(outItem));
  auto* gotInput = std::get_if<Got<I>>(&input);
  auto* gotExpected = std::get_if<Got<E>>(&expected);
  auto* gotOutput = std::get_if<Got<O>>(&output);
  if (gotInput && gotExpected && gotOutput) {
    return step(number, ParsedRecordWithInput<I, E, O>{std::move(gotInput->item),
                                                       std::move(gotExpected->item),
                                                       std::move(gotOutput->item)});
  }
  if (const std::string* message = detail::wrongMessage(output)) throwUnexpectedData(line, *message);
  if (const std::string* message = detail::wrongMessage(expected)) throwUnexpectedData(line, *message);
  if (const std::string* message = detail::wrongMessage(input)) throwUnexpectedData(line, *message);
  allStreamsEnded(detail::isDone(input), detail::isDone(expected), detail::isDone(output));
  return std::nullopt;
}

// ---- zipping ----

// The item parsed with the shared parser when it is first examined; Wrong and Done pass
// unchanged.
template <typename T>
LazySourceItem<T> parseSourceItem(std::shared_ptr<const ItemParser<T>> parser, LazySourceItem<ItemTarget> item) {
  if (item.isComputed()) {
    const SourceItem<ItemTarget>& raw = item.get();
    if (const auto* wrong = std::get_if<Wrong>(&raw)) return LazySourceItem<T>::ready(*wrong);
    if (std::holds_alternative<Done>(raw)) return LazySourceItem<T>::ready(Done{});
  }
  return LazySourceItem<T>::of([parser = std::move(parser), item = std::move(item)]() -> SourceItem<T> {
    const SourceItem<ItemTarget>& raw = item.get();
    if (const auto* got = std::get_if<Got<ItemTarget>>(&raw)) return parsedSourceItem(*parser, got->item);
    if (const auto* wrong = std::get_if<Wrong>(&raw)) return *wrong;
    return Done{};
  });
}

namespace detail {

template <typename T>
bool endsStream(const LazySourceItem<T>& item) {
  return item.isComputed() && std::holds_alternative<Done>(item.get());
}

template <typename E, typename O>
class PlainRecordZip final : public support::Stream<WrappedParsedRecordWithoutInput<E, O>> {
 public:
  PlainRecordZip(ItemStreamPtr<E> expected, ItemStreamPtr<O> output, RecordNumber firstLine)
      : expected_(std::move(expected)), output_(std::move(output)), line_(firstLine) {}

  std::optional<WrappedParsedRecordWithoutInput<E, O>> next() override {
    if (!expected_) return std::nullopt;
    std::optional<LazySourceItem<E>> expected = expected_->next();
    std::optional<LazySourceItem<O>> output = expected ? output_->next() : std::nullopt;
    if (!output || endsStream(*expected) || endsStream(*output)) release();
    if (!output) return std::nullopt;
    return WrappedParsedRecordWithoutInput<E, O>{std::move(*expected), std::move(*output), InputPosition::NotRead,
                                                 line_++};
  }

 private:
  void release() {
    expected_.reset();
    output_.reset();
  }
  ItemStreamPtr<E> expected_;
  ItemStreamPtr<O> output_;
  RecordNumber line_;
};

// The raw items of one position of three streams, and its line.
struct RawPosition {
  LazySourceItem<ItemTarget> input;
  LazySourceItem<ItemTarget> expected;
  LazySourceItem<ItemTarget> output;
  RecordNumber line = 0;
};

// Zips the raw items of the input, expected and output streams (read in that order) and
// passes on the positions that the filter accepts, each with its line (counted from the
// output source's first line number). A position that the filter drops is neither parsed
// nor scored, but its line counts are still checked: when a stream has ended there, the
// others must have ended too. A regular expression that exceeds its limit while the filter
// reads a position names the position's line.
class FilteredPositions {
 public:
  FilteredPositions(Filter filter, const LineSource& input, const LineSource& expected,
                    const LineSource& output)
      : filter_(std::move(filter)),
        input_(rawItemStream(input)),
        expected_(rawItemStream(expected)),
        output_(rawItemStream(output)),
        nextLine_(output.firstLineNo) {}

  std::optional<RawPosition> next();

 private:
  std::optional<RawPosition> nextPosition();
  bool passes(const RawPosition& position) const;
  void release();

  Filter filter_;
  ItemStreamPtr<ItemTarget> input_;
  ItemStreamPtr<ItemTarget> expected_;
  ItemStreamPtr<ItemTarget> output_;
  RecordNumber nextLine_;
};

template <typename E, typename O>
class FilteredRecordZip final : public support::Stream<WrappedParsedRecordWithoutInput<E, O>> {
 public:
  FilteredRecordZip(const WithoutInputButFiltered& context, ItemParser<E> expectedParser,
                    ItemParser<O> outParser)
      : positions_(context.filter, context.inputSource, context.expectedSource, context.outSource),
        expectedParser_(std::make_shared<const ItemParser<E>>(std::move(expectedParser))),
        outParser_(std::make_shared<const ItemParser<O>>(std::move(outParser))) {}

  std::optional<WrappedParsedRecordWithoutInput<E, O>> next() override {
    std::optional<RawPosition> position = positions_.next();
    if (!position) return std::nullopt;
    const InputPosition input = endsStream(position->input) ? InputPosition::Ended : InputPosition::Present;
    return WrappedParsedRecordWithoutInput<E, O>{parseSourceItem(expectedParser_, position->expected),
                                                 parseSourceItem(outParser_, position->output), input,
                                                 position->line};
  }

 private:
  FilteredPositions positions_;
  std::shared_ptr<const ItemParser<E>> expectedParser_;
  std::shared_ptr<const ItemParser<O>> outParser_;
};

template <typename I, typename E, typename O>
class RecordWithInputZip final : public support::Stream<WrappedParsedRecordWithInput<I, E, O>> {
 public:
  RecordWithInputZip(Filter filter, const LineSource& input, const LineSource& expected,
                     const LineSource& output, ItemParser<I> inputParser,
                     ItemParser<E> expectedParser, ItemParser<O> outParser)
      : positions_(std::move(filter), input, expected, output),
        inputParser_(std::make_shared<const ItemParser<I>>(std::move(inputParser))),
        expectedParser_(std::make_shared<const ItemParser<E>>(std::move(expectedParser))),
        outParser_(std::make_shared<const ItemParser<O>>(std::move(outParser))) {}

  std::optional<WrappedParsedRecordWithInput<I, E, O>> next() override {
    std::optional<RawPosition> position = positions_.next();
    if (!position) return std::nullopt;
    return WrappedParsedRecordWithInput<I, E, O>{parseSourceItem(inputParser_, position->input),
                                                 parseSourceItem(expectedParser_, position->expected),
                                                 parseSourceItem(outParser_, position->output), position->line};
  }

 private:
  FilteredPositions positions_;
  std::shared_ptr<const ItemParser<I>> inputParser_;
  std::shared_ptr<const ItemParser<E>> expectedParser_;
  std::shared_ptr<const ItemParser<O>> outParser_;
};

}  // namespace detail

// One record per line position of the expected and output streams (and, under a filter,
// of the input, which only the filter reads). The last record is the first one that holds
// a Done; nothing after it is read.
template <typename E, typename O>
support::StreamPtr<WrappedParsedRecordWithoutInput<E, O>> zipRecordsWithoutInput(
    const WithoutInputContext& context, ItemParser<E> expectedParser, ItemParser<O> outParser) {
  return std::visit(
      [&](const auto& c) -> support::StreamPtr<WrappedParsedRecordWithoutInput<E, O>> {
        using Context = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<Context, WithoutInput>) {
          return std::make_unique<detail::PlainRecordZip<E, O>>(
              parsedItemStream(c.expectedSource, std::move(expectedParser)),
              parsedItemStream(c.outSource, std::move(outParser)), c.outSource.firstLineNo);
        } else {
          return std::make_unique<detail::FilteredRecordZip<E, O>>(c, std::move(expectedParser),
                                                                   std::move(outParser));
        }
      },
      context);
}

template <typename I, typename E, typename O>
support::StreamPtr<WrappedParsedRecordWithInput<I, E, O>> zipRecordsWithInput(
    Filter filter, const LineSource& inputSource, const LineSource& expectedSource,
    const LineSource& outSource, ItemParser<I> inputParser, ItemParser<E> expectedParser,
    ItemParser<O> outParser) {
  return std::make_unique<detail::RecordWithInputZip<I, E, O>>(
      std::move(filter), inputSource, expectedSource, outSource, std::move(inputParser),
      std::move(expectedParser), std::move(outParser));
}

// ---- the evaluation-context operations of WithoutInputContext ----

struct WithoutInputContextOps {
  template <typename E, typename O>
  support::StreamPtr<WrappedParsedRecordWithoutInput<E, O>> recordSource(
      const WithoutInputContext& context, const ParserSpecWithoutInput<E, O>& parsers) const {
    return zipRecordsWithoutInput(context, parsers.expectedParser, parsers.outParser);
  }
  // The first line number of the output source.
  std::uint32_t firstLineNumber(const WithoutInputContext& context) const;

  // checkStepWithoutInput, the messages naming the record's line; a filtered record also
  // checks the input's line count against the expected data and the output, after their
  // own checks. The record is taken by value: a moved-in record hands its parsed values on
  // to the step uncopied.
  template <typename Step, typename E, typename O>
  auto checkStep(Step&& step, std::pair<RecordNumber, WrappedParsedRecordWithoutInput<E, O>> numbered) const {
    return detail::checkTwoItems(step, numbered.first, numbered.second.line, std::move(numbered.second.expectedItem),
                                 std::move(numbered.second.outItem), inputEnded(numbered.second.input));
  }

 private:
  static std::optional<bool> inputEnded(InputPosition position);
};

inline constexpr WithoutInputContextOps withoutInputContextOps{};

// The same operations on a filtered context alone: its records zipped without building
// the stream of the unfiltered case.
struct FilteredContextOps : WithoutInputContextOps {
  template <typename E, typename O>
  support::StreamPtr<WrappedParsedRecordWithoutInput<E, O>> recordSource(
      const WithoutInputButFiltered& context, const ParserSpecWithoutInput<E, O>& parsers) const {
    return std::make_unique<detail::FilteredRecordZip<E, O>>(context, parsers.expectedParser, parsers.outParser);
  }
  std::uint32_t firstLineNumber(const WithoutInputButFiltered& context) const { return context.outSource.firstLineNo; }
};

inline constexpr FilteredContextOps filteredContextOps{};

// ---- sinks: consume(value) for every value in order, then finish() once ----

// All items, the most recent first.
template <typename T>
class CollectItemsSink {
 public:
  void consume(T item) { items_.push_back(std::move(item)); }
  std::vector<T> finish() {
    return std::vector<T>(std::make_move_iterator(items_.rbegin()), std::make_move_iterator(items_.rend()));
  }

 private:
  std::vector<T> items_;
};
template <typename T>
CollectItemsSink<T> collectItemsSink() {
  return {};
}

}  // namespace vantu
