/*
 * Reads labelled position lists in layers: ranges make up a set, a label and a set make an
 * annotation, and an annotation with an optional number makes an obtained one. The readers at a
 * position try text on a cursor of their own and move the caller's position only over what they
 * accept, so an optional tail can be tried and dropped. The soft F-measure items repeat such a
 * reader through whitespaceSeparated. Segment items are instead cut into words first and split at
 * the last colon, so their labels may hold colons.
 */
#include "vantu/metrics/annotation_readers.hpp"

#include <cstdint>
#include <utility>

#include "support/number_text.hpp"
#include "support/utf8.hpp"
#include "vantu/metrics/number_readers.hpp"

namespace vantu {
namespace {

bool startsWith(std::string_view text, std::size_t position, char c) {
  // The bounds test comes first, so a position at or past the end gives false rather than a read
  // beyond the text.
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
    // The exponent counts only when digits follow it: "2e-3" is taken whole, while "2e-x" ends
    // after the 2.
    if (exponentEnd > exponent) end = exponentEnd;
  }
  return end;
}

// The decimal number at `position` as the nearest double (support::decimalToDouble).
std::optional<double> readDecimalNumber(std::string_view text, std::size_t& position) {
  const std::size_t end = decimalNumberEnd(text, position);
  if (end == std::string_view::npos) return std::nullopt;
  const double value = support::decimalToDouble(text.substr(position, end - position));
  position = end;
  return value;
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
    // Failing to read the end of a range is no error, so its message goes to a throwaway string
    // and the dash stays unread: "4-x" gives 4-4 with the cursor on the dash.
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
    // Position moves past accepted elements only, while the cursor runs ahead over the comma: in
    // "2,4-7,x" position ends after the 7, leaving ",x" unread.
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
  // The label is cut out from the old position, so position may be moved only after this.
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
    // A colon without a number behind it is left for the caller: "V:6-7:x" yields probability 1.0
    // and stops before the second colon.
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
  // The set reader cannot fail, it only stops early, so leftover text is the sole sign of a bad
  // list: "1-3x" stops at the x. An empty list passes, so "A:" is a segment without positions.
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
  // Checked once the words have all been read, so a malformed word is reported ahead of an
  // overlap. Labels do not matter: "A:1-3 B:3" fails.
  if (!segmentsDisjoint(segments)) return ReadFailure{std::string(kOverlappingSegments)};
  return segments;
}

}  // namespace vantu
