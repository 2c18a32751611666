/*
 * Reduces a word to a string of kind symbols, one code point at a time: wordShape decodes,
 * shapeSymbolOf classifies, and extendShape adds the symbol or shortens the run. The ASCII table
 * is filled by the same classifier that serves the other characters, so both routes agree. The
 * shape itself is the only state, as its last two characters show whether a run is open.
 */
#include "vantu/features/word_shapes.hpp"

#include <array>
#include <cstddef>

#include <unicode/uchar.h>

#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace vantu {

namespace {

constexpr char32_t kLastWithFixedSpaces = 0x377;

bool isShapeSpace(char32_t c, int category) {
  if (c <= kLastWithFixedSpaces) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0;
  return category == U_SPACE_SEPARATOR;
}

char symbolByCategory(char32_t codePoint) {
  const int category = support::generalCategory(codePoint);
  switch (category) {
    case U_UPPERCASE_LETTER:
    case U_TITLECASE_LETTER:
      return 'A';
    case U_LOWERCASE_LETTER:
      return 'a';
    default:
      break;
  }
  if (codePoint >= U'0' && codePoint <= U'9') return '9';
  if (isShapeSpace(codePoint, category)) return ' ';
  switch (category) {
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
      return '(';
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
      return '.';
    default:
      return '#';
  }
}

// The symbols of the ASCII characters, the most common by far, looked up once.
const std::array<char, 128>& asciiSymbols() {
  // A function-local static is filled on first use, and C++ guarantees that this happens once even
  // with several threads.
  static const std::array<char, 128> symbols = [] {
    std::array<char, 128> table{};
    for (char32_t c = 0; c < table.size(); ++c) table[c] = symbolByCategory(c);
    return table;
  }();
  return symbols;
}

}  // namespace

char shapeSymbolOf(char32_t codePoint) {
  return codePoint < 128 ? asciiSymbols()[codePoint] : symbolByCategory(codePoint);
}

void extendShape(std::string& shape, char symbol) {
  const std::size_t size = shape.size();
  if (size == 0 || symbol == '9') {
    // No kind has '+' as its symbol, so a '+' here marks a run: "aaa" goes from "a" to "a+" and
    // stays there.
    shape += symbol;
  } else if (shape[size - 1] == '+' && size >= 2 && shape[size - 2] == symbol) {
    // the run goes on
  } else if (shape[size - 1] == symbol) {
    shape += '+';
  } else {
    shape += symbol;
  }
}

std::string wordShape(std::string_view word) {
  std::string shape;
  for (std::size_t position = 0; position < word.size();) {
    // decodeUtf8At moves position past what it reads, which is what lets the loop end.
    extendShape(shape, shapeSymbolOf(support::decodeUtf8At(word, position)));
  }
  return shape;
}

}  // namespace vantu
