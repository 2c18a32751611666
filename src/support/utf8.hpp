#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantu::support {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes UTF-8 leniently: every byte that does not start or continue a valid
// sequence becomes one U+FFFD (a truncated sequence gives one U+FFFD per byte).
std::u32string decodeUtf8Lenient(std::string_view bytes);

// Decodes the code point that starts at byte `position` (which must be before the end)
// and moves `position` past it: past the whole sequence when it is valid, else past
// the one bad byte, which yields U+FFFD.
char32_t decodeUtf8At(std::string_view bytes, std::size_t& position);

void appendUtf8(std::string& out, char32_t codePoint);
std::string encodeUtf8(std::u32string_view codePoints);

// Lenient decode followed by encode: the text with every bad byte replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// Number of code points of a leniently decoded text.
std::size_t codePointCount(std::string_view bytes);

// The white space of word splitting: U+0009..U+000D, U+0020, U+00A0, U+1680,
// U+2000..U+200A, U+202F, U+205F, U+3000 (not U+0085, U+2028, U+2029).
bool isWordSeparatorSpace(char32_t c);

// The maximal runs of characters that are not word-separator space, in order.
std::vector<std::string_view> splitWords(std::string_view text);

// The text without its leading / trailing / leading and trailing word-separator space.
std::string_view trimLeadingSpace(std::string_view text);
std::string_view trimTrailingSpace(std::string_view text);
std::string_view trimSpace(std::string_view text);

}  // namespace vantu::support
