#pragma once

// Line sources and the item streams built on them.
//
// A `LineSource` is a recipe, not an open file: a plain copyable value that says how to
// stream the lines of one input (input, expected or output file of a test set), how to
// pick the item out of a line, how to preprocess its texts, where the lines come from and
// the number of the first line.
//
// Ownership and lifetime. Calling `lineStream()` builds a fresh pipeline (bytes of the
// source, decompression, lenient UTF-8, line splitting, header step) and hands it to the
// caller as a unique pointer; nothing is opened until its first `next()`. The pipeline
// owns its file, decoder or connection and releases them in its destructor, so a consumer
// that stops early, or an exception, frees everything. Each call of `lineStream()` reads
// the source afresh from its start (standard input excepted, which is shared).
//
// The item streams (`parsedItemStream`, `rawItemStream`) own the line stream they pull
// from and open it at their first `next()`. They give one element per line, then one
// element holding `Done`, then nothing (`std::nullopt`) ever after. An element is a
// `LazySourceItem`: selecting, preprocessing and parsing the line happen when the element
// is first examined (`get()`), at most once, and copies of an element share the result.
// A failure of the selector or of the preprocessing is thrown from `get()`; a parser's
// error message is the item `Wrong`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "data/sources/header.hpp"
#include "data/sources/smart_source.hpp"
#include "support/lazy.hpp"
#include "support/line_stream.hpp"
#include "support/stream.hpp"
#include "vantu/results.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/metrics/number_readers.hpp"
#include "vantu/inputs/selector.hpp"

namespace vantu {

// A fresh, unopened line stream of the source at every call.
using LineStreamFactory = std::function<support::LineStreamPtr()>;
// The item of one line: the whole line, or the selected part of a JSON-lines record.
using ItemSelector = std::function<ItemTarget(const std::string&)>;

// One input of an evaluation.
struct LineSource {
  LineStreamFactory lineStream;
  ItemSelector itemSelector;
  TextPreprocessing preprocess;
  SmartSourceSpec sourceSpec;
  std::uint32_t firstLineNo = 1;
  // Whether the item of every line is the line itself: no selector, no preprocessing. The
  // selector and the preprocessing then give the line unchanged, and a reader may read
  // the line in place without calling them.
  bool itemIsLine = false;
};

// How the lines of one source are prepared.
struct FileProcessingOptions {
  std::optional<Selector> selector;
  TextPreprocessing preprocess;
  std::optional<TabularHeader> header;
};

// Everything one evaluation reads. The input line source is always a value; it is read
// only when a metric or the filter needs it (its source may be NoSource). `threads`: the
// threads the evaluation may work on.
struct LineSourcesSpecification {
  Filter filter;
  LineSource inputSource;
  LineSource expectedSource;
  LineSource outSource;
  unsigned threads = 1;
};

// The line source of `source`; opens nothing. Its line stream is: the bytes of the
// source, decompressed by their leading magic bytes (a file is read and decompressed on a
// thread of its own, a few chunks ahead: support::readAhead), decoded as UTF-8 leniently (a bad
// byte becomes U+FFFD, also across chunk boundaries; a byte-order mark stays), cut at
// every LINE FEED (a CARRIAGE RETURN stays; text after the last LINE FEED is a line only
// when not empty), then the header step with the options' header. Its item selector is
// applySelector with the source's data format (getDataFormat, decided once) and the
// options' selector; `firstLineNo` is 1; `itemIsLine` holds without a selector and a
// preprocessing.
LineSource makeLineSource(const SmartSourceSpec& source, const FileProcessingOptions& options);

// The filter and the input, expected and output line sources of a data source: all three
// share the selector and preprocessing of the challenge part; the input gets the input
// header, the expected and output sources get the output header. Opens nothing.
LineSourcesSpecification dataSourceLineSources(const DataSource& dataSource);

// The lines with every byte that does not begin or continue a valid UTF-8 sequence
// replaced by U+FFFD (support::sanitizeUtf8). A LINE FEED never occurs inside a valid
// sequence, so decoding line by line equals decoding the whole data: a sequence split
// between two chunks is decoded normally, and an incomplete sequence at the end of a
// line (or of the data) gives one U+FFFD per byte.
support::LineStreamPtr decodeLinesLeniently(support::LineStreamPtr lines);

// The target with `preprocess` applied to its text, or to each of its texts (a
// preprocessing without steps leaves the target unchanged, without a call per text; the
// overload for a temporary then moves it).
ItemTarget preprocessItemTarget(const TextPreprocessing& preprocess, const ItemTarget& target);
ItemTarget preprocessItemTarget(const TextPreprocessing& preprocess, ItemTarget&& target);

// The item target of one line as the item streams compute it: selected, then preprocessed.
ItemTarget lineItemTarget(const LineSource& source, const std::string& line);

// An item parser: the parsed item, or the error message (ReadFailure).
template <typename T>
using ItemParser = std::function<ReadResult<T>(const ItemTarget&)>;

// `Got` of the parsed item, or `Wrong` with the parser's message unchanged.
template <typename T>
SourceItem<T> parsedSourceItem(const ItemParser<T>& parser, const ItemTarget& target) {
  ReadResult<T> result = parser(target);
  if (auto* failure = std::get_if<ReadFailure>(&result)) return Wrong{std::move(failure->message)};
  return Got<T>{std::get<T>(std::move(result))};
}

// One element of an item stream: computed when first examined, at most once; copies
// share the computed item.
template <typename T>
using LazySourceItem = support::Lazy<SourceItem<T>>;

// A pull stream of items: one element per line, then one `Done` element, then nothing.
template <typename T>
using ItemStream = support::Stream<LazySourceItem<T>>;
template <typename T>
using ItemStreamPtr = support::StreamPtr<LazySourceItem<T>>;

namespace detail {

// The stream shared by both item streams: `itemOfLine` turns a line into its item. Each
// element holds its line (one allocation with its lazy state) and a share of
// `itemOfLine`, so that it can be examined after its stream is gone.
template <typename T>
class LineItemStream final : public ItemStream<T> {
 public:
  using ItemOfLine = std::function<SourceItem<T>(const std::string&)>;

  LineItemStream(LineStreamFactory openLines, ItemOfLine itemOfLine)
      : openLines_(std::move(openLines)),
        itemOfLine_(std::make_shared<const ItemOfLine>(std::move(itemOfLine))) {}

  std::optional<LazySourceItem<T>> next() override {
    if (finished_) return std::nullopt;
    if (!lines_) lines_ = openLines_();
    std::optional<std::string_view> line = lines_->next();
    if (!line) {
      finished_ = true;
      lines_.reset();
      return LazySourceItem<T>::ready(Done{});
    }
    return LazySourceItem<T>::of([itemOfLine = itemOfLine_, text = std::string(*line)] { return (*itemOfLine)(text); });
  }

 private:
  LineStreamFactory openLines_;
  std::shared_ptr<const ItemOfLine> itemOfLine_;  // shared by the elements, not copied per line
  support::LineStreamPtr lines_;
  bool finished_ = false;
};

}  // namespace detail

// Every line selected, preprocessed and parsed with `parser`; a parser error is `Wrong`.
template <typename T>
ItemStreamPtr<T> parsedItemStream(const LineSource& source, ItemParser<T> parser) {
  auto itemOfLine = [selector = source.itemSelector, preprocess = source.preprocess,
                     parser = std::move(parser)](const std::string& line) {
    return parsedSourceItem(parser, preprocessItemTarget(preprocess, selector(line)));
  };
  return std::make_unique<detail::LineItemStream<T>>(source.lineStream, std::move(itemOfLine));
}

// Every line selected and preprocessed, never parsed: always `Got` of the target.
ItemStreamPtr<ItemTarget> rawItemStream(const LineSource& source);

}  // namespace vantu
