#pragma once

// Selectors of JSON-lines items and the item targets that the item parsers read.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/json.hpp"
#include "vantu/inputs/data_format.hpp"
#include "vantu/results.hpp"

namespace vantu {

// The "/"-separated path of --selector; every part is the key of an object member.
struct Selector {
  std::vector<std::string> path;
  friend bool operator==(const Selector&, const Selector&) = default;
};

// Cuts the text at every "/"; nothing is trimmed or dropped (at least one part).
Selector parseSelector(std::string_view text);

// A line itself, or the compact JSON text of a selected value that is not an array.
struct RawItemTarget {
  std::string text;
  friend bool operator==(const RawItemTarget&, const RawItemTarget&) = default;
};
// The compact JSON texts of the elements of a selected array, in order.
struct PartiallyParsedItemTarget {
  std::vector<std::string> texts;
  friend bool operator==(const PartiallyParsedItemTarget&, const PartiallyParsedItemTarget&) = default;
};
using ItemTarget = std::variant<RawItemTarget, PartiallyParsedItemTarget>;

// The input, expected and output items of one line.
struct TargetRecord {
  SourceItem<ItemTarget> input;
  SourceItem<ItemTarget> expected;
  SourceItem<ItemTarget> output;
};

// The item target of one line. Without a selector, the line itself (never read as JSON).
// With one, a Tsv line fails with "selectors not handled for TSVs", and a Jsonl line that
// is not one JSON value, or whose path does not lead through objects to a member, fails
// with "selector failed" (std::runtime_error carrying only the message).
ItemTarget applySelector(DataFormat format, const std::optional<Selector>& selector,
                         const std::string& line);

// The steps of applySelector: the value the path leads to inside `value` (null when it
// does not lead through objects to a member), and the item target of a selected value.
const support::JsonValue* followSelectorPath(const Selector& selector, const support::JsonValue& value);
ItemTarget jsonValueTarget(const support::JsonValue& value);

// The text of an item target: a raw target's text, or the texts joined with single spaces.
std::string itemTargetText(const ItemTarget& target);

}  // namespace vantu
