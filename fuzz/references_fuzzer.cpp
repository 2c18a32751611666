// The references of --references and the pointers that field texts make to them: up to
// the first NUL byte the input is the references file, read from a memory file by its
// path as the program reads it; after it, every line is a field text. Every id of a file
// that reads is found. Every field text is read as a pointer and resolved; both are
// checked against the pointer grammar and the selection done the slow way: a position
// set of the pointer's ranges, each character of the reference at one of them taken in
// order, and the error exactly when a range that selects something reaches past the
// reference's end.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"
#include "support/utf8.hpp"
#include "vantu/features/field_texts.hpp"
#include "vantu/scoring/references_file.hpp"
#include "vantu/vantu_exception.hpp"

namespace {

using namespace vantu;

std::optional<References> readFromMemory(std::string_view text) {
  std::optional<References> references;
  fuzz::ignoringInputErrors<VantuException>([&] {
    const fuzz::MemoryFile file(text);
    references = readReferencesFile(file.path());
  });
  return references;
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!support::isAsciiDigit(c)) return false;
  }
  return true;
}

// Digits as a number, the largest 64-bit one when they do not fit.
std::uint64_t saturatedValue(std::string_view digits) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMost - digit) / 10) return kMost;
    value = value * 10 + digit;
  }
  return value;
}

struct ExpectedPointer {
  mpz_class number;
  std::vector<PositionRange> ranges;
};

// The grammar read piece by piece: digits, one space, then nothing or comma-separated
// ranges "N" or "A-B".
std::optional<ExpectedPointer> pointerByGrammar(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos || !allDigits(text.substr(0, space))) return std::nullopt;
  ExpectedPointer pointer{mpz_class(std::string(text.substr(0, space)), 10), {}};
  const std::string_view rest = text.substr(space + 1);
  if (rest.empty()) return pointer;
  for (const std::string_view range : fuzz::partsOf(rest, ',')) {
    const std::size_t dash = range.find('-');
    const std::string_view first = range.substr(0, dash);
    const std::string_view last = dash == std::string_view::npos ? first : range.substr(dash + 1);
    if (!allDigits(first) || !allDigits(last)) return std::nullopt;
    pointer.ranges.push_back({saturatedValue(first), saturatedValue(last)});
  }
  return pointer;
}

// The characters of `reference` at the positions of the ranges, or nothing when a range
// that selects something reaches past its end.
std::optional<std::string> selectionByPositions(const std::vector<PositionRange>& ranges, std::string_view reference) {
  std::vector<std::string_view> characters;
  for (std::size_t at = 0; at < reference.size();) {
    const std::size_t start = at;
    support::decodeUtf8At(reference, at);
    characters.push_back(reference.substr(start, at - start));
  }
  for (const PositionRange& range : ranges) {
    if (range.first <= range.last && range.last >= characters.size()) return std::nullopt;
  }
  std::string selected;
  for (std::uint64_t position = 0; position < characters.size(); ++position) {
    for (const PositionRange& range : ranges) {
      if (range.first <= position && position <= range.last) {
        selected += characters[position];
        break;
      }
    }
  }
  return selected;
}

void checkPointer(const References& references, std::string_view field) {
  const std::optional<ReferencePointer> read = referencePointerParser(field);
  const std::optional<ExpectedPointer> expected = pointerByGrammar(field);
  fuzz::require(read.has_value() == expected.has_value(), "a text is a pointer by the grammar");
  if (read) {
    fuzz::require(read->referenceNumber == expected->number && read->ranges == expected->ranges,
                  "the pointer has the number and ranges written");
  }

  const ReferenceText* reference = read ? findReference(references, read->referenceNumber) : nullptr;
  const std::optional<std::string> selection =
      reference ? selectionByPositions(read->ranges, reference->text()) : std::optional<std::string>();
  try {
    const std::optional<std::string> resolved = resolveReferencePointer(&references, field);
    fuzz::require(resolved.has_value() == (reference != nullptr), "a pointer to a reference resolves");
    if (resolved) fuzz::require(selection && *resolved == *selection, "the characters at the positions");
  } catch (const ReferencePointerError&) {
    fuzz::require(reference && !selection, "past the end only when a range reaches past it");
  }
  fuzz::require(!resolveReferencePointer(nullptr, field), "nothing resolves without references");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::inputText(data, size);
  const std::size_t nul = text.find('\0');
  const std::optional<References> references = readFromMemory(text.substr(0, nul));
  if (!references) return 0;
  for (const auto& [id, reference] : references->texts) {
    fuzz::require(findReference(*references, id) == &reference, "every id is found");
  }
  if (nul == std::string_view::npos) return 0;
  for (const std::string_view field : fuzz::partsOf(text.substr(nul + 1))) checkPointer(*references, field);
  return 0;
}
