#pragma once

// Readers shared by the item parsers of several metrics: the scanner of number texts, a
// whole-text number reader and a combinator that reads a list of blank-separated items.
//
// Result type: `ReadResult<T>` is `std::variant<T, ReadFailure>`; the failure carries the
// reader's message. Use `std::get_if<T>(&result)` / `std::get_if<ReadFailure>(&result)`.
//
// Item readers: an item reader is any callable
//   std::optional<T> reader(std::string_view text, std::size_t& position, std::string& error)
// that reads one item starting at byte `position` of `text`. On success it returns the
// item and moves `position` past the bytes it read; on failure it returns std::nullopt,
// may set `error`, and leaves `position` where it was.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vantu/vantu_exception.hpp"

namespace vantu {

struct ReadFailure {
  std::string message;
  bool operator==(const ReadFailure&) const = default;
};

template <typename T>
using ReadResult = std::variant<T, ReadFailure>;

// Reads the whole text as one number: optional sign, digits, optional "." and digits,
// optional "e"/"E", optional sign and digits. Nothing may stand before or after it.
// The value is I + F / 10^k, times 10^E by repeated squaring, negated for "-".
ReadResult<double> readWholeNumber(std::string_view text);

// The pieces of a number text; the digit runs are views into the text.
struct NumberSyntax {
  bool negative = false;
  std::string_view integerDigits;
  std::string_view fractionDigits;  // empty when there is no fraction
  bool exponentNegative = false;
  std::string_view exponentDigits;  // empty when there is no exponent
  std::size_t end = 0;              // first byte after the number
};

// Reads the longest number at the start of the text: optional sign, digits, optional
// "." and digits, optional "e"/"E", optional sign and digits. A "." or an exponent that
// no digit follows is left unread. Nullopt when the text does not begin with an optional
// sign and a digit.
std::optional<NumberSyntax> scanNumber(std::string_view text);

// The correctly rounded value of the unsigned number that scanNumber read from `text`:
// +infinity beyond the range of doubles, 0.0 below it.
double correctlyRoundedValue(const NumberSyntax& syntax, std::string_view text);

namespace detail {

inline bool isListBlank(char c) { return c == ' ' || c == '\t'; }

inline std::size_t skipListBlanks(std::string_view text, std::size_t position) {
  while (position < text.size() && isListBlank(text[position])) ++position;
  return position;
}

template <typename Reader>
using ItemOf =
    typename std::invoke_result_t<Reader&, std::string_view, std::size_t&, std::string&>::value_type;

// Runs the item reader and puts the position back where it started when it fails,
// whatever the reader did to it.
template <typename Reader>
std::optional<ItemOf<Reader>> tryItem(Reader& reader, std::string_view text, std::size_t& position) {
  const std::size_t start = position;
  std::string ignoredError;
  auto item = reader(text, position, ignoredError);
  if (!item) position = start;
  return item;
}

}  // namespace detail

// Turns an item reader into a reader of the whole text as a list of items separated by
// blanks (a space or a TAB, nothing else). Blanks may lead and trail; any other text
// left after the last item read makes it fail with "endOfInput". The item reader's own
// error messages never reach the caller.
template <typename Reader>
auto whitespaceSeparated(Reader itemReader) {
  using Item = detail::ItemOf<Reader>;
  return [itemReader = std::move(itemReader)](std::string_view text) mutable -> ReadResult<std::vector<Item>> {
    std::vector<Item> items;
    std::size_t position = detail::skipListBlanks(text, 0);
    if (auto first = detail::tryItem(itemReader, text, position)) {
      items.push_back(std::move(*first));
      while (true) {
        std::size_t next = detail::skipListBlanks(text, position);
        if (next == position) break;  // items must be separated by at least one blank
        auto item = detail::tryItem(itemReader, text, next);
        if (!item) break;
        items.push_back(std::move(*item));
        position = next;
      }
    }
    position = detail::skipListBlanks(text, position);
    if (position != text.size()) return ReadFailure{std::string(kEndOfInput)};
    return items;
  };
}

// One or more ASCII digits as a signed 64-bit number; leading zeros allowed. Fails with
// "not enough input" at the end of the text, "Failed reading: takeWhile1" before any other
// character, and "Failed reading: number too large" when the digits exceed the 64-bit range.
std::optional<std::int64_t> unsignedDecimalParser(std::string_view text, std::size_t& position,
                                                  std::string& error);

// The end, in bytes, of the longest run of label characters (neither ':' nor word-separator
// space) that starts at `position`.
std::size_t labelRunEnd(std::string_view text, std::size_t position);

}  // namespace vantu
