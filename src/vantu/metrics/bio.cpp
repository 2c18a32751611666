/*
 * Turns a line of BIO labels into entities whose spans count labels from 1. parseBioEntities has
 * bioLabelParser read the labels one by one, then entitiesFromLabels numbers them, has
 * splitLabelSequence cut them into groups and labelSplitToEntity make one entity of each group.
 * The splitting accepts any order of labels; whether a group is consistent is decided afterwards.
 * A failure of either stage is returned in place of the entities, so a caller gets the whole line
 * or none of it.
 */
#include "vantu/metrics/bio.hpp"

#include "support/overloaded.hpp"
#include "support/utf8.hpp"

namespace vantu {

namespace {

using support::Overloaded;

// `position` is a copy, so the decoder's advance does not reach the caller; it must lie inside the
// text.
bool isSpaceAt(std::string_view text, std::size_t position) {
  return support::isWordSeparatorSpace(support::decodeUtf8At(text, position));
}

// The end of the run of characters from `position` that are not white space and, when
// `stopAtSlash`, not '/'.
std::size_t runEnd(std::string_view text, std::size_t position, bool stopAtSlash) {
  while (position < text.size()) {
    // Comparing one byte is enough: '/' is ASCII and never occurs inside a longer UTF-8 sequence.
    if (stopAtSlash && text[position] == '/') break;
    // Decoding moves `next` past the character; `position` follows only if it was no space, so the
    // run ends before the space.
    std::size_t next = position;
    if (support::isWordSeparatorSpace(support::decodeUtf8At(text, next))) break;
    position = next;
  }
  return position;
}

// True when one of the `accepted` characters stands at `at`; otherwise false, with
// "not enough input" at the end of the text and "string" before any other character.
bool acceptedAt(std::string_view text, std::size_t at, std::string_view accepted, std::string& error) {
  if (at >= text.size()) {
    error = "not enough input";
  } else if (accepted.find(text[at]) == std::string_view::npos) {
    error = "string";
  } else {
    return true;
  }
  return false;
}

std::string inconsistencyMessage(const LabelGroup& group) {
  std::string message = "inconsistent label sequence `";
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (i > 0) message += ' ';
    message += formatBioLabel(group[i].first);
  }
  message += '`';
  return message;
}

}  // namespace

std::optional<BIOLabel> bioLabelParser(std::string_view text, std::size_t& position,
                                       std::string& error) {
  // Work goes on in `at`, and `position` is written only on success, so a failed read leaves it
  // where it was.
  std::size_t at = position;
  if (!acceptedAt(text, at, "OBI", error)) return std::nullopt;
  const char marker = text[at];
  if (marker == 'O') {
    position = at + 1;
    return Outside{};
  }
  ++at;
  if (!acceptedAt(text, at, "-_", error)) return std::nullopt;
  ++at;
  // Tested before the run is taken, as the two failures differ: "B-" is "not enough input", while
  // "B-/x" is an empty type.
  if (at >= text.size()) {
    error = "not enough input";
    return std::nullopt;
  }
  const std::size_t typeEnd = runEnd(text, at, true);
  if (typeEnd == at) {
    error = "Failed reading: takeWhile1";
    return std::nullopt;
  }
  std::string entityType(text.substr(at, typeEnd - at));
  at = typeEnd;
  std::optional<std::string> value;
  // The length test comes first and guards both reads after it. In "B-date/" the '/' stays unread;
  // in "B-a/b/c" the value is "b/c", since a value may hold further slashes.
  if (at + 1 < text.size() && text[at] == '/' && !isSpaceAt(text, at + 1)) {
    const std::size_t valueEnd = runEnd(text, at + 1, false);
    value = std::string(text.substr(at + 1, valueEnd - at - 1));
    at = valueEnd;
  }
  position = at;
  if (marker == 'B') return Beginning{std::move(entityType), std::move(value)};
  return Inside{std::move(entityType), std::move(value)};
}

std::string formatBioLabel(const BIOLabel& label) {
  const auto written = [](std::string prefix, const auto& entityLabel) {
    std::string text = std::move(prefix) + entityLabel.entityType;
    if (entityLabel.normalizedValue) text += "/" + *entityLabel.normalizedValue;
    return text;
  };
  return std::visit(Overloaded{[](const Outside&) { return std::string("O"); },
                               [&](const Beginning& b) { return written("B-", b); },
                               [&](const Inside& i) { return written("I-", i); }},
                    label);
}

std::vector<LabelGroup> splitLabelSequence(std::vector<PositionedLabel> labels) {
  std::vector<LabelGroup> groups;
  bool groupOpen = false;  // the label before this one is a Beginning or an Inside
  for (PositionedLabel& positioned : labels) {
    if (std::holds_alternative<Outside>(positioned.first)) {
      groupOpen = false;
      continue;
    }
    // An Inside with no open group gets a group of its own rather than being dropped, so that
    // labelSplitToEntity can reject it: "B-a I-a O I-b" gives [B-a I-a] and [I-b], and the second
    // fails.
    if (!groupOpen || std::holds_alternative<Beginning>(positioned.first)) groups.emplace_back();
    groups.back().push_back(std::move(positioned));
    groupOpen = true;
  }
  return groups;
}

ReadResult<TaggedEntity> labelSplitToEntity(const LabelGroup& group) {
  // The group must not be empty; splitLabelSequence makes none that is, as each new group gets its
  // label at once.
  const auto* beginning = std::get_if<Beginning>(&group.front().first);
  if (!beginning) return ReadFailure{inconsistencyMessage(group)};
  std::optional<std::string> value = beginning->normalizedValue;
  for (std::size_t i = 1; i < group.size(); ++i) {
    const auto* inside = std::get_if<Inside>(&group[i].first);
    if (!inside || inside->entityType != beginning->entityType) {
      return ReadFailure{inconsistencyMessage(group)};
    }
    if (const std::optional<std::string>& part = inside->normalizedValue) {
      // Labels without a value add no separator: "B-d/1 I-d I-d/2" gives "1_2".
      value = value ? *value + "_" + *part : *part;
    }
  }
  return TaggedEntity{TaggedSpan{group.front().second, group.back().second}, beginning->entityType,
                      std::move(value)};
}

ReadResult<std::vector<TaggedEntity>> entitiesFromLabels(std::vector<BIOLabel> labels) {
  std::vector<PositionedLabel> positioned;
  positioned.reserve(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Outside labels are numbered too, before they are dropped, so "O B-a I-a" gives the span 2 to
    // 3.
    positioned.emplace_back(std::move(labels[i]), static_cast<std::int64_t>(i + 1));
  }
  std::vector<TaggedEntity> entities;
  for (const LabelGroup& group : splitLabelSequence(std::move(positioned))) {
    ReadResult<TaggedEntity> entity = labelSplitToEntity(group);
    if (auto* failure = std::get_if<ReadFailure>(&entity)) return std::move(*failure);
    entities.push_back(std::move(std::get<TaggedEntity>(entity)));
  }
  return entities;
}

ReadResult<std::vector<TaggedEntity>> parseBioEntities(std::string_view text) {
  ReadResult<std::vector<BIOLabel>> labels = whitespaceSeparated(&bioLabelParser)(text);
  if (auto* failure = std::get_if<ReadFailure>(&labels)) return std::move(*failure);
  return entitiesFromLabels(std::get<std::vector<BIOLabel>>(std::move(labels)));
}

ReadResult<std::vector<TaggedEntity>> parseBioEntitiesWithoutValues(std::string_view text) {
  ReadResult<std::vector<TaggedEntity>> read = parseBioEntities(text);
  // Values go only after a successful read, so a failure message still shows them.
  if (auto* entities = std::get_if<std::vector<TaggedEntity>>(&read)) {
    for (TaggedEntity& entity : *entities) entity.normalizedValue.reset();
  }
  return read;
}

TaggedEntity eraseNormalizedValue(TaggedEntity entity) {
  entity.normalizedValue.reset();
  return entity;
}

// Strict, so entities with equal starts are unordered, as a sort predicate requires; sorting by it
// puts the latest start first.
bool bioStartsAfter(const TaggedEntity& a, const TaggedEntity& b) { return a.span.start > b.span.start; }

}  // namespace vantu
