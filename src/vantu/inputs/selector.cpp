/*
 * Picks the item out of a line by a slash-separated path into its JSON value, and turns items back
 * into plain text. applySelector drives the work: it parses the line, follows the path key by key
 * and converts the value found into a target of one text or of several.
 */
#include "vantu/inputs/selector.hpp"

#include <stdexcept>

#include "support/fatal.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

// Splits at every slash, with no way to escape one, and keeps empty parts: "a/b" gives the keys
// "a" and "b", "a/" gives "a" and an empty key. The path therefore has at least one part.
Selector parseSelector(std::string_view text) {
  Selector selector;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) {
      selector.path.emplace_back(text.substr(start));
      return selector;
    }
    selector.path.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
}

// Returns a pointer into the given value, which must outlive it. Only objects can be stepped into,
// so a path that meets an array or a scalar before its last key gives null.
const support::JsonValue* followSelectorPath(const Selector& selector, const support::JsonValue& value) {
  const support::JsonValue* current = &value;
  for (const std::string& part : selector.path) {
    const auto* object = std::get_if<support::JsonObject>(&current->value);
    if (object == nullptr) return nullptr;
    current = support::findMember(*object, part);
    if (current == nullptr) return nullptr;
  }
  return current;
}

ItemTarget jsonValueTarget(const support::JsonValue& value) {
  if (const auto* elements = std::get_if<support::JsonArray>(&value.value)) {
    PartiallyParsedItemTarget target;
    target.texts.reserve(elements->size());
    for (const support::JsonValue& element : *elements) {
      // An element that is itself an array or object stays one text, its compact JSON.
      target.texts.push_back(support::renderJsonCompact(element));
    }
    return target;
  }
  return RawItemTarget{support::renderJsonCompact(value)};
}

ItemTarget applySelector(DataFormat format, const std::optional<Selector>& selector,
                         const std::string& line) {
  if (!selector) return RawItemTarget{line};
  switch (format) {
    case DataFormat::Tsv:
      throw std::runtime_error(std::string(kSelectorsNotForTsv));
    case DataFormat::Jsonl: {
      const std::optional<support::JsonValue> parsed = support::parseJson(line);
      // The result points into the parsed value, so that stays a named local until the target is
      // built. Unparsable JSON and a path that leads nowhere end in the same error.
      const support::JsonValue* selected = parsed ? followSelectorPath(*selector, *parsed) : nullptr;
      if (selected == nullptr) throw std::runtime_error(std::string(kSelectorFailed));
      return jsonValueTarget(*selected);
    }
  }
  support::fatal("unknown data format");
}

std::string itemTargetText(const ItemTarget& target) {
  struct Visitor {
    std::string operator()(const RawItemTarget& raw) const { return raw.text; }
    std::string operator()(const PartiallyParsedItemTarget& partial) const {
      // An empty array has no front element to start from. Otherwise the texts are joined by
      // single spaces, so "a" and "b" give "a b".
      if (partial.texts.empty()) return std::string();
      std::string text = partial.texts.front();
      for (std::size_t i = 1; i < partial.texts.size(); ++i) {
        text += ' ';
        text += partial.texts[i];
      }
      return text;
    }
  };
  return std::visit(Visitor{}, target);
}

}  // namespace vantu
