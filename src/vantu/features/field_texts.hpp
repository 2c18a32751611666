#pragma once

// What feature extraction needs before it builds a factor: the text of an item, the text
// of a field after its reference pointer has been resolved, and the distinct words of a
// text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gmpxx.h>

#include "support/ascii_words.hpp"
#include "support/utf8.hpp"
#include "text/tokenizer.hpp"
#include "vantu/inputs/selector.hpp"
#include "vantu/results.hpp"
#include "vantu/scoring/references_file.hpp"

namespace vantu {

// The text of a source item: a raw target's text; the texts of a partially parsed one
// joined by single TABs ("" for none); the empty text for Wrong and Done.
std::string sourceItemText(const SourceItem<ItemTarget>& item);

// ---- reference pointers ----

// Positions first to last (code points of a reference's text, from 0) inclusive; empty
// when first > last.
struct PositionRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  friend bool operator==(const PositionRange&, const PositionRange&) = default;
};

// A field text that stands for characters of a reference: the reference's number, and
// the positions it selects, the union of its ranges (kept as written: a range may cover
// more positions than any text holds).
struct ReferencePointer {
  mpz_class referenceNumber;
  std::vector<PositionRange> ranges;
};

// The pointer that the whole text is, or nothing: ASCII digits (the number, leading
// zeros allowed), exactly one space, then nothing or ranges joined by single commas,
// each a number of ASCII digits N or two of them joined by one "-" (A-B), and nothing
// after them. No other space, sign or separator: "12 0-4,7" is a pointer; "12", "12  0",
// "12 0-4 ", "12 0-4,", "12 0 - 4" and "-12 0" are not. A position too large for 64 bits
// reads as the largest 64-bit number (past the end of every text).
std::optional<ReferencePointer> referencePointerParser(std::string_view text);

// A pointer that selects a position at or beyond the end of its reference's text.
class ReferencePointerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The field text with its reference pointer resolved: nothing (the text stays as it is)
// without references, when the text is no pointer, or when no reference has its number;
// otherwise the characters of the reference's text at the pointer's positions, in
// ascending order of position, each once ("12 4,0-1" of "hello world" gives "heo"; a
// reversed range selects nothing). Raises ReferencePointerError for a non-empty range
// that reaches past the end of the reference's text.
std::optional<std::string> resolveReferencePointer(const References* references, std::string_view fieldText);

// ---- words ----

// The pieces between the word separators SPACE, TAB and ":" (nothing else separates),
// empty pieces included: "" gives {""}, "a::b" gives {"a", "", "b"}.
std::vector<std::string_view> cutAtWordSeparators(std::string_view text);

// The distinct words of a text, in the order of their first occurrence (exact equality,
// no case folding): without a tokenizer the non-empty pieces of cutAtWordSeparators
// ("key:value  key" → key, value), with one the words of tokenizeWords. The words are
// views into the text, or into `tokenized`, which holds the tokenized text.
std::vector<std::string_view> fieldWords(std::optional<Tokenizer> tokenizer, std::string_view text,
                                         std::string& tokenized);
// The same words with their repeats by onWord(view into `text`), in text order, from the
// tokenized text when `tokenized` (split at white space), else from the field's text.
template <typename OnWord>
void forEachFieldWord(bool tokenized, std::string_view text, OnWord onWord);

// Drops every element equal to an earlier one; the first occurrences keep their order.
void keepFirstOccurrences(std::vector<std::string_view>& texts);
void keepFirstOccurrences(std::vector<std::string>& texts);

// ---- inline definitions: the words of a field ----

namespace field_texts_detail {

// Calls onPiece with every piece of the text between word separators (blank, TAB and
// colon), empty ones included, in order.
template <typename OnPiece>
void forEachSeparatedPiece(std::string_view text, OnPiece onPiece) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == ':') {
      onPiece(text.substr(start, i - start));
      start = i + 1;
    }
  }
  onPiece(text.substr(start));
}

}  // namespace field_texts_detail

template <typename OnWord>
void forEachFieldWord(bool tokenized, std::string_view text, OnWord onWord) {
  if (!tokenized) {
    field_texts_detail::forEachSeparatedPiece(text, [&onWord](std::string_view piece) {
      if (!piece.empty()) onWord(piece);
    });
  } else if (support::kAsciiWordsSplitFast && support::isAscii(text)) {
    support::forEachAsciiWord(text, [&](std::size_t start, std::size_t end) { onWord(text.substr(start, end - start)); });
  } else {
    support::forEachWord(text, onWord);
  }
}

}  // namespace vantu
