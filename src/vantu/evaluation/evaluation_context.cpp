/*
 * Reads the input, expected and output streams in step and checks that they end together.
 * FilteredPositions pulls one item from each stream, gives the position its line number, and
 * passes it on only if the filter accepts it. The first position with an ended stream is the last
 * one read. If it is dropped, the line counts are checked here; if it is passed on, that check is
 * left to the consumer.
 */
#include "vantu/evaluation/evaluation_context.hpp"

#include <limits>

#include "support/fatal.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

WithoutInputContext makeWithoutInputContext(const LineSourcesSpecification& sources) {
  // Without a filter the context has no input source at all, so the input is not read for such
  // metrics.
  if (std::holds_alternative<NoFilter>(sources.filter)) {
    return WithoutInput{sources.expectedSource, sources.outSource};
  }
  return WithoutInputButFiltered{sources.filter, sources.inputSource, sources.expectedSource,
                                 sources.outSource};
}

WithInput makeWithInput(const LineSourcesSpecification& sources) {
  return WithInput{sources.filter, sources.inputSource, sources.expectedSource, sources.outSource};
}

void throwUnexpectedData(RecordNumber number, const std::string& message) {
  using LineNumber = decltype(failure::UnexpectedData::lineNumber);
  // The exception's line field may be narrower than RecordNumber, so the number is cast only when
  // it fits.
  if (number <= std::numeric_limits<LineNumber>::max()) {
    throw VantuException(failure::UnexpectedData{static_cast<LineNumber>(number), message});
  }
  // A record number beyond the exception's field: the same text, never a wrapped number.
  throw VantuException(failure::OtherException{"Line " + std::to_string(number) +
                                               ": Unexpected data [" + message + "]"});
}

RegexLimitOnLine::RegexLimitOnLine(const support::RegexLimitExceeded& limit, RecordNumber number)
    : std::runtime_error(std::string(limit.what()) + " on line " + std::to_string(number)) {}

// The first two tests leave only cases where expected data and output agree, so the input need be
// compared with just one of them. If both have ended but the input has not, the error is
// TooManyLinesInInput.
bool allStreamsEnded(std::optional<bool> inputEnded, bool expectedEnded, bool outputEnded) {
  if (expectedEnded && !outputEnded) throw VantuException(failure::TooManyLines{});
  if (!expectedEnded && outputEnded) throw VantuException(failure::TooFewLines{});
  if (inputEnded && *inputEnded != expectedEnded) {
    if (expectedEnded) throw VantuException(failure::TooManyLinesInInput{});
    throw VantuException(failure::TooFewLinesInInput{});
  }
  return expectedEnded;
}

namespace detail {

std::optional<RawPosition> FilteredPositions::next() {
  while (std::optional<RawPosition> position = nextPosition()) {
    const bool someEnded =
        endsStream(position->input) || endsStream(position->expected) || endsStream(position->output);
    // The streams can be released before the filter runs because the position owns its items. The
    // next call then finds no streams and ends.
    if (someEnded) release();
    bool passing = false;
    try {
      passing = passes(*position);
    } catch (const support::RegexLimitExceeded& limit) {
      // The matcher's error does not know the line, so it is raised again with the number of this
      // position.
      throw RegexLimitOnLine(limit, position->line);
    }
    if (passing) return position;
    // Dropped: not parsed, but a stream that ended here must not end alone.
    if (someEnded) {
      // Throws if the streams did not end together. If all have ended it returns, and the loop
      // stops at the next nextPosition.
      allStreamsEnded(endsStream(position->input), endsStream(position->expected),
                      endsStream(position->output));
    }
  }
  return std::nullopt;
}

std::optional<RawPosition> FilteredPositions::nextPosition() {
  // A null input stream marks that all three were released; reading does not resume after that.
  if (!input_) return std::nullopt;
  std::optional<LazySourceItem<ItemTarget>> input = input_->next();
  // A stream is pulled only if the one before it gave an item, so the first stream without one
  // stops the reading of the rest.
  std::optional<LazySourceItem<ItemTarget>> expected = input ? expected_->next() : std::nullopt;
  std::optional<LazySourceItem<ItemTarget>> output = expected ? output_->next() : std::nullopt;
  if (!output) {
    release();
    return std::nullopt;
  }
  return RawPosition{std::move(*input), std::move(*expected), std::move(*output), nextLine_++};
}

bool FilteredPositions::passes(const RawPosition& position) const {
  // Returning early avoids the get() calls below, which would compute the lazy items before anyone
  // needs them.
  if (std::holds_alternative<NoFilter>(filter_)) return true;
  const TargetRecord record{position.input.get(), position.expected.get(), position.output.get()};
  return passesFilter(filter_, record);
}

void FilteredPositions::release() {
  input_.reset();
  expected_.reset();
  output_.reset();
}

}  // namespace detail

std::uint32_t WithoutInputContextOps::firstLineNumber(const WithoutInputContext& context) const {
  return std::visit([](const auto& c) { return c.outSource.firstLineNo; }, context);
}

std::optional<bool> WithoutInputContextOps::inputEnded(InputPosition position) {
  // NotRead gives no value rather than false, so allStreamsEnded leaves the input out of its
  // comparison.
  switch (position) {
    case InputPosition::NotRead:
      return std::nullopt;
    case InputPosition::Present:
      return false;
    case InputPosition::Ended:
      return true;
  }
  support::fatal("unknown input position");
}

}  // namespace vantu
