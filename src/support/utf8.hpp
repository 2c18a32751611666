#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/byte_words.hpp"

namespace vantu::support {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes UTF-8 leniently: every byte that does not start or continue a valid
// sequence becomes one U+FFFD (a truncated sequence gives one U+FFFD per byte).
std::u32string decodeUtf8Lenient(std::string_view bytes);

// The non-ASCII case of decodeUtf8At (the lead byte at `position` is 0x80 or above).
char32_t decodeUtf8MultiByteAt(std::string_view bytes, std::size_t& position);

// Decodes the code point that starts at byte `position` (which must be before the end)
// and moves `position` past it: past the whole sequence when it is valid, else past
// the one bad byte, which yields U+FFFD. Inline so that the ASCII case, by far the most
// common in word splitting, costs no call.
inline char32_t decodeUtf8At(std::string_view bytes, std::size_t& position) {
  const auto lead = static_cast<unsigned char>(bytes[position]);
  if (lead < 0x80) {
    ++position;
    return lead;
  }
  return decodeUtf8MultiByteAt(bytes, position);
}

// Where strict decoding of `bytes` stops: `validLength` bytes of whole, well-formed
// sequences, then the end of the bytes, an unfinished sequence that is well-formed so far
// (more bytes may complete it), or a byte that begins or continues no valid sequence.
struct Utf8Scan {
  enum class Stop { End, Unfinished, Invalid };
  std::size_t validLength = 0;
  Stop stop = Stop::End;
};
Utf8Scan scanUtf8(std::string_view bytes);

void appendUtf8(std::string& out, char32_t codePoint);
std::string encodeUtf8(std::u32string_view codePoints);

// Lenient decode followed by encode: the text with every bad byte replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// Whether every byte begins or continues a valid UTF-8 sequence (sanitizeUtf8 would
// return the text unchanged).
bool isValidUtf8(std::string_view bytes);

// Whether every byte is ASCII (then the text is valid UTF-8), checked eight bytes at a
// time; inline, for the checks of short texts one after another.
inline bool isAscii(std::string_view bytes) {
  const char* position = bytes.data();
  const char* const end = position + bytes.size();
  std::uint64_t highBits = 0;
  for (; end - position >= 8; position += 8) {
    std::uint64_t word;
    std::memcpy(&word, position, sizeof word);
    highBits |= word;
  }
  for (; position != end; ++position) highBits |= static_cast<unsigned char>(*position);
  return (highBits & kHighBits) == 0;
}

// Number of code points of a leniently decoded text.
std::size_t codePointCount(std::string_view bytes);

// Whether `c` is one of the ASCII digits 0..9.
inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of ASCII digits that starts at `position` (`position` itself when
// no digit stands there).
inline std::size_t digitRunEnd(std::string_view text, std::size_t position) {
  while (position < text.size() && isAsciiDigit(text[position])) ++position;
  return position;
}

// The white space of word splitting: U+0009..U+000D, U+0020, U+00A0, U+1680,
// U+2000..U+200A, U+202F, U+205F, U+3000 (not U+0085, U+2028, U+2029).
inline bool isWordSeparatorSpace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0xA0) return false;
  return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace detail {

enum WordByte : std::uint8_t { kInWord, kSpace, kNonAscii };
// How word splitting sees each byte: a character of a word, ASCII white space of word
// splitting, or a byte of a longer character (decoded to tell).
inline constexpr auto kWordBytes = [] {
  std::array<WordByte, 256> bytes{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (byte >= 0x80) {
      bytes[byte] = kNonAscii;
    } else if (byte == ' ' || (byte >= '\t' && byte <= '\r')) {
      bytes[byte] = kSpace;
    }
  }
  return bytes;
}();

inline WordByte wordByteAt(std::string_view text, std::size_t position) {
  return kWordBytes[static_cast<unsigned char>(text[position])];
}

}  // namespace detail

// Calls onWord(view) with every maximal run of characters that are not word-separator
// space, in order.
template <typename OnWord>
void forEachWord(std::string_view text, OnWord onWord) {
  using detail::wordByteAt;
  // Whether the longer character at `position` is white space; moves past it when it is.
  const auto longSpaceAt = [text](std::size_t& position) {
    std::size_t next = position;
    if (!isWordSeparatorSpace(decodeUtf8MultiByteAt(text, next))) return false;
    position = next;
    return true;
  };
  std::size_t position = 0;
  while (true) {
    while (position < text.size() && wordByteAt(text, position) == detail::kSpace) ++position;
    if (position == text.size()) return;
    if (wordByteAt(text, position) == detail::kNonAscii && longSpaceAt(position)) continue;
    const std::size_t wordStart = position;
    while (true) {
      while (position < text.size() && wordByteAt(text, position) == detail::kInWord) ++position;
      if (position == text.size() || wordByteAt(text, position) == detail::kSpace) break;
      std::size_t next = position;
      if (isWordSeparatorSpace(decodeUtf8MultiByteAt(text, next))) break;
      position = next;
    }
    onWord(text.substr(wordStart, position - wordStart));
  }
}

// The maximal runs of characters that are not word-separator space, in order.
std::vector<std::string_view> splitWords(std::string_view text);

// The fields of `text` between occurrences of `separator`, in order, empty ones included:
// one more field than there are separators ("" gives {""}, "a\t" gives {"a", ""}).
std::vector<std::string_view> splitAt(std::string_view text, char separator);

// The lines of a text, without their LINE FEEDs: a final LINE FEED starts no further line,
// two in a row give an empty line ("" gives none, "a\nb" and "a\nb\n" give {"a", "b"}).
std::vector<std::string_view> splitLines(std::string_view text);

// The text as a message shows it: every control character written out, so that a path
// or a text from a file cannot move the cursor, set colours or forge a line on the
// user's terminal. LINE FEED, TAB and CARRIAGE RETURN become "\n", "\t" and "\r", the
// other C0 controls and DELETE "\x" and two hexadecimal digits ("\x1b"), the C1
// controls (U+0080..U+009F) "\u" and four ("\u009b"). Everything else, bad bytes
// included, stays as it is.
std::string showControlCharacters(std::string_view text);

// The text without its leading / trailing / leading and trailing word-separator space.
std::string_view trimLeadingSpace(std::string_view text);
std::string_view trimTrailingSpace(std::string_view text);
std::string_view trimSpace(std::string_view text);

}  // namespace vantu::support
