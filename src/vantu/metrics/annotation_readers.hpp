#pragma once

// Readers of annotation items: position lists such as "2,4-7,10", the blank-separated
// annotation lists of the soft F-measures ("N:1-4 V:6-7:0.5"), and the white-space
// separated segment lists of SegmentAccuracy ("A:1-3 foo:bar:5").
//
// The readers at a position follow the item-reader convention of number_readers.hpp:
// they read from byte `position` of `text` (UTF-8), and on success move `position` past
// what they read; on failure they leave it where it was.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantu/metrics/annotations.hpp"
#include "vantu/metrics/number_readers.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

// One element of a position list: a number BEG, or a range BEG-END (empty when
// BEG > END). A "-" not followed by a number is left unread. Numbers are ASCII digit
// runs; one whose value exceeds 2^63 − 1 is not read. Fails, reading nothing, when no
// readable number stands at `position`.
std::optional<PositionSet> positionRangeParser(std::string_view text, std::size_t& position,
                                               std::string& error);

// Zero or more elements separated by single ","; the union of their positions. Never
// fails: it stops before a "," that no element follows, and reads nothing when no
// element stands at `position`.
PositionSet positionSetParser(std::string_view text, std::size_t& position);

// One annotation: a label (one or more characters, none of them white space or ":"),
// ":" and a position list.
std::optional<Annotation> annotationParser(std::string_view text, std::size_t& position,
                                           std::string& error);

// One obtained annotation: an annotation, optionally followed directly by ":" and a
// decimal number, its probability (1.0 without it).
std::optional<ObtainedAnnotation> obtainedAnnotationParser(std::string_view text, std::size_t& position,
                                                           std::string& error);

// A whole expected item of the soft F-measures: annotations separated by blanks (space
// or tab). Any other text fails with "endOfInput".
ReadResult<std::vector<Annotation>> annotationsParser(std::string_view text);

// A whole output item of the soft F-measures: obtained annotations separated by blanks.
// Any other text fails with "endOfInput".
ReadResult<std::vector<ObtainedAnnotation>> obtainedAnnotationsParser(std::string_view text);


// One segment word: the label is everything before the word's last ":", the rest must
// be a position list. Fails with "Colon expected" or "endOfInput".
ReadResult<Annotation> segmentParser(std::string_view word);

// A whole item of SegmentAccuracy: words separated by white space, each a segment. The
// first failing word gives the result; otherwise segments that share a position fail
// with "Overlapping segments".
ReadResult<std::vector<Annotation>> segmentsParser(std::string_view text);

}  // namespace vantu
