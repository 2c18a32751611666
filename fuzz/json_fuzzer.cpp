// JSON lines and selectors: the first line is a --selector path, the second a line of a
// .jsonl file. The line is read as JSON (and its compact text must read back as the same
// value), then the selector picks its item as the JSON-lines reader does.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "fuzz_input.hpp"
#include "support/json.hpp"
#include "support/utf8.hpp"
#include "vantu/inputs/selector.hpp"

namespace {

using namespace vantu;

// The digits of a number without trailing zeros, and the exponent that goes with them.
std::pair<std::string_view, std::int64_t> normalized(const support::JsonNumber& number) {
  std::string_view digits = number.coefficient;
  std::int64_t exponent = number.exponent;
  while (digits.size() > 1 && digits.back() == '0') {
    digits.remove_suffix(1);
    ++exponent;
  }
  if (digits == "0") exponent = 0;
  return {digits, exponent};
}

// Equal values: numbers by their value, not by how they were written.
bool sameValue(const support::JsonValue& a, const support::JsonValue& b) {
  if (a.value.index() != b.value.index()) return false;
  if (const auto* x = std::get_if<support::JsonNumber>(&a.value)) {
    const auto& y = std::get<support::JsonNumber>(b.value);
    return x->negative == y.negative && normalized(*x) == normalized(y);
  }
  if (const auto* x = std::get_if<support::JsonArray>(&a.value)) {
    const auto& y = std::get<support::JsonArray>(b.value);
    return std::equal(x->begin(), x->end(), y.begin(), y.end(), sameValue);
  }
  if (const auto* x = std::get_if<support::JsonObject>(&a.value)) {
    const auto& y = std::get<support::JsonObject>(b.value);
    if (x->size() != y.size()) return false;
    for (const support::JsonMember& member : *x) {
      const support::JsonValue* other = support::findMember(y, member.key);
      if (other == nullptr || !sameValue(member.value, *other)) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> lines = fuzz::partsOf(fuzz::inputText(data, size));
  const std::string selectorText = support::sanitizeUtf8(fuzz::partAt(lines, 0));
  const std::string line = support::sanitizeUtf8(fuzz::partAt(lines, 1));

  if (const std::optional<support::JsonValue> value = support::parseJson(line)) {
    const std::string compact = support::renderJsonCompact(*value);
    const std::optional<support::JsonValue> again = support::parseJson(compact);
    fuzz::require(again.has_value() && sameValue(*again, *value), "compact JSON reads back as the same value");
  }
  fuzz::ignoringInputErrors([&] {
    const ItemTarget target = applySelector(DataFormat::Jsonl, parseSelector(selectorText), line);
    (void)itemTargetText(target);
  });
  return 0;
}
