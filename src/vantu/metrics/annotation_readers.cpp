#include "vantu/metrics/annotation_readers.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "support/utf8.hpp"
#include "vantu/metrics/number_readers.hpp"

namespace vantu {
namespace {

bool startsWith(std::string_view text, std::size_t position, char c) {
  return position < text.size() && text[position] == c;
}

// The end of a decimal number at `position`: optional sign, digits, optional "." and
// digits, optional exponent; npos when no number stands there. An "e" without a
// well-formed exponent after it is not part of the number.
std::size_t decimalNumberEnd(std::string_view text, std::size_t position) {
  if (startsWith(text, position, '+') || startsWith(text, position, '-')) ++position;
  const std::size_t integerEnd = support::digitRunEnd(text, position);
  if (integerEnd == position) return std::string_view::npos;
  std::size_t end = integerEnd;
  if (startsWith(text, end, '.')) end = support::digitRunEnd(text, end + 1);
  if (startsWith(text, end, 'e') || startsWith(text, end, 'E')) {
    std::size_t exponent = end + 1;
    if (startsWith(text, exponent, '+') || startsWith(text, exponent, '-')) ++exponent;
    const std::size_t exponentEnd = support::digitRunEnd(text, exponent);
    if (exponentEnd > exponent) end = exponentEnd;
  }
  return end;
}

// Whether a well-formed decimal number beyond the range of doubles is too large rather
// than too small, judged by the decimal exponent of its first non-zero digit.
bool exceedsDoubleRange(std::string_view number) {
  std::size_t i = (number.front() == '+' || number.front() == '-') ? 1 : 0;
  while (i < number.size() && number[i] == '0') ++i;
  const std::size_t significantStart = i;
  i = support::digitRunEnd(number, i);
  std::int64_t magnitude = static_cast<std::int64_t>(i - significantStart);
  if (i < number.size() && number[i] == '.') {
    const std::size_t fractionStart = ++i;
    if (magnitude == 0) {
      while (i < number.size() && number[i] == '0') ++i;
      magnitude = -static_cast<std::int64_t>(i - fractionStart);
    }
    i = support::digitRunEnd(number, i);
  }
  if (i < number.size()) {  // the exponent
    ++i;
    const bool negative = number[i] == '-';
    if (number[i] == '+' || number[i] == '-') ++i;
    std::int64_t exponent = 0;
    for (; i < number.size(); ++i) {
      exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

// The decimal number at `position` as the nearest double: infinite when too large,
// zero when too small, each with the number's sign.
std::optional<double> readDecimalNumber(std::string_view text, std::size_t& position) {
  const std::size_t end = decimalNumberEnd(text, position);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view number = text.substr(position, end - position);
  const bool negative = number.front() == '-';
  // The sign is applied at the end (from_chars would not take a "+").
  const std::string_view unsignedPart = number.front() == '+' || negative ? number.substr(1) : number;
  double value = 0.0;
  const auto [stop, status] =
      std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), value);
  if (status == std::errc::result_out_of_range) {
    value = exceedsDoubleRange(number) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (status != std::errc() || stop != unsignedPart.data() + unsignedPart.size()) {
    throw std::logic_error("decimal number not read whole: " + std::string(number));
  }
  position = end;
  return negative ? -value : value;
}

// One element of a position list as written, BEG-END or BEG (as BEG-BEG); an interval
// whose first exceeds its last stands for no position.
std::optional<PositionSet::Interval> readRange(std::string_view text, std::size_t& position,
                                               std::string& error) {
  std::size_t cursor = position;
  const std::optional<std::int64_t> first = unsignedDecimalParser(text, cursor, error);
  if (!first) return std::nullopt;
  std::int64_t last = *first;
  if (startsWith(text, cursor, '-')) {
    std::size_t afterDash = cursor + 1;
    std::string ignored;
    if (const std::optional<std::int64_t> end = unsignedDecimalParser(text, afterDash, ignored)) {
      last = *end;
      cursor = afterDash;
    }
  }
  position = cursor;
  return PositionSet::Interval{*first, last};
}

}  // namespace

std::optional<PositionSet> positionRangeParser(std::string_view text, std::size_t& position,
                                               std::string& error) {
  const std::optional<PositionSet::Interval> range = readRange(text, position, error);
  if (!range) return std::nullopt;
  return PositionSet::range(range->first, range->last);
}

PositionSet positionSetParser(std::string_view text, std::size_t& position) {
  std::vector<PositionSet::Interval> ranges;
  std::string ignored;
  std::size_t cursor = position;
  std::optional<PositionSet::Interval> element = readRange(text, cursor, ignored);
  while (element) {
    ranges.push_back(*element);
    position = cursor;
    if (!startsWith(text, cursor, ',')) break;
    ++cursor;
    element = readRange(text, cursor, ignored);
  }
  return PositionSet::fromRanges(std::move(ranges));
}

std::optional<Annotation> annotationParser(std::string_view text, std::size_t& position,
                                           std::string& error) {
  const std::size_t end = labelRunEnd(text, position);
  if (end == position) {
    error = "label expected";
    return std::nullopt;
  }
  if (!startsWith(text, end, ':')) {
    error = "':' expected after the label";
    return std::nullopt;
  }
  std::size_t cursor = end + 1;
  PositionSet positions = positionSetParser(text, cursor);
  Annotation annotation{std::string(text.substr(position, end - position)), std::move(positions)};
  position = cursor;
  return annotation;
}

std::optional<ObtainedAnnotation> obtainedAnnotationParser(std::string_view text, std::size_t& position,
                                                           std::string& error) {
  std::size_t cursor = position;
  std::optional<Annotation> annotation = annotationParser(text, cursor, error);
  if (!annotation) return std::nullopt;
  ObtainedAnnotation obtained{std::move(*annotation), 1.0};
  if (startsWith(text, cursor, ':')) {
    std::size_t afterColon = cursor + 1;
    if (const std::optional<double> probability = readDecimalNumber(text, afterColon)) {
      obtained.probability = *probability;
      cursor = afterColon;
    }
  }
  position = cursor;
  return obtained;
}

ReadResult<std::vector<Annotation>> annotationsParser(std::string_view text) {
  return whitespaceSeparated(&annotationParser)(text);
}

ReadResult<std::vector<ObtainedAnnotation>> obtainedAnnotationsParser(std::string_view text) {
  return whitespaceSeparated(&obtainedAnnotationParser)(text);
}

ReadResult<Annotation> segmentParser(std::string_view word) {
  const std::size_t colon = word.rfind(':');
  if (colon == std::string_view::npos) return ReadFailure{std::string(kSegmentColonExpected)};
  const std::string_view positionsText = word.substr(colon + 1);
  std::size_t position = 0;
  PositionSet positions = positionSetParser(positionsText, position);
  if (position != positionsText.size()) return ReadFailure{std::string(kEndOfInput)};
  return Annotation{std::string(word.substr(0, colon)), std::move(positions)};
}

ReadResult<std::vector<Annotation>> segmentsParser(std::string_view text) {
  std::vector<Annotation> segments;
  for (const std::string_view word : support::splitWords(text)) {
    ReadResult<Annotation> segment = segmentParser(word);
    if (auto* failure = std::get_if<ReadFailure>(&segment)) return std::move(*failure);
    segments.push_back(std::get<Annotation>(std::move(segment)));
  }
  if (!segmentsDisjoint(segments)) return ReadFailure{std::string(kOverlappingSegments)};
  return segments;
}

}  // namespace vantu
