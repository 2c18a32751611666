#pragma once

// BIO labels ("O", "B-type[/value]", "I-type[/value]"), the entities they denote, and the
// item readers of BIO-F1 and BIO-F1-Labels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vantu/metrics/number_readers.hpp"

namespace vantu {

struct Outside {
  friend bool operator==(const Outside&, const Outside&) = default;
};

// The first label of an entity.
struct Beginning {
  std::string entityType;
  std::optional<std::string> normalizedValue;
  friend bool operator==(const Beginning&, const Beginning&) = default;
};

// A further label of an entity.
struct Inside {
  std::string entityType;
  std::optional<std::string> normalizedValue;
  friend bool operator==(const Inside&, const Inside&) = default;
};

using BIOLabel = std::variant<Outside, Beginning, Inside>;

// Reads one label at byte `position` of `text` (an item reader).
// "O" consumes that one character and nothing after it. "B" or "I", then "-" or "_", then
// the entity type (no white space, no '/'), then optionally '/' and a value (no white
// space); a '/' not followed by a value character is left unread. Failures: "string"
// (no marker, or no separator after it), "not enough input" (the text ends where the
// marker, the separator or the type must start), "Failed reading: takeWhile1" (empty type).
std::optional<BIOLabel> bioLabelParser(std::string_view text, std::size_t& position,
                                       std::string& error);

// The label as written in messages; the separator is always "-".
std::string formatBioLabel(const BIOLabel& label);

// Label positions, counted from 1; both ends inclusive.
struct TaggedSpan {
  std::int64_t start;
  std::int64_t end;
  friend bool operator==(const TaggedSpan&, const TaggedSpan&) = default;
};

// Equal when span, type and value are all equal (an absent value never equals a present one).
struct TaggedEntity {
  TaggedSpan span;
  std::string entityType;
  std::optional<std::string> normalizedValue;
  friend bool operator==(const TaggedEntity&, const TaggedEntity&) = default;
};

using PositionedLabel = std::pair<BIOLabel, std::int64_t>;
// The labels, never Outside, that are candidates for one entity.
using LabelGroup = std::vector<PositionedLabel>;

// Outside ends a group; Beginning starts one; Inside joins the group of the label right
// before it, or starts one of its own at the start or after Outside.
std::vector<LabelGroup> splitLabelSequence(std::vector<PositionedLabel> labels);

// A Beginning followed by Insides of the same type, its values joined with "_". Otherwise
// fails with "inconsistent label sequence `" and the group's labels, then "`".
ReadResult<TaggedEntity> labelSplitToEntity(const LabelGroup& group);

// The entities of a label sequence in label order, or the failure of its first
// inconsistent group.
ReadResult<std::vector<TaggedEntity>> entitiesFromLabels(std::vector<BIOLabel> labels);

// The item reader of BIO-F1: labels separated by blanks, then entities. A text that is not
// a complete label line fails with "endOfInput".
ReadResult<std::vector<TaggedEntity>> parseBioEntities(std::string_view text);

// The item reader of BIO-F1-Labels: parseBioEntities with the values dropped afterwards.
ReadResult<std::vector<TaggedEntity>> parseBioEntitiesWithoutValues(std::string_view text);

TaggedEntity eraseNormalizedValue(TaggedEntity entity);

// True when a starts at a later label than b.
bool bioStartsAfter(const TaggedEntity& a, const TaggedEntity& b);

}  // namespace vantu
