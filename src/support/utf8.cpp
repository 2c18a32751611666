/*
 * Decodes, checks, encodes, splits and trims UTF-8 text, and escapes control characters for
 * display. The strict scan and the lenient decoding both judge a multi-byte character with
 * sequenceAt, so they agree on what is well-formed. Loops over whole texts skip ASCII runs in
 * blocks and hand only the byte after a run to the decoder. The decoder moves the caller's
 * position by at least one byte even on bad input, which is what makes those loops end. Splitting
 * and trimming return views into the caller's text, so that text must outlive them.
 */
#include "support/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace vantu::support {

namespace {

// The length of the run of ASCII bytes that starts at `position`.
std::size_t asciiRunLength(std::string_view bytes, std::size_t position) {
  const std::size_t start = position;
  while (position + 8 <= bytes.size()) {
    std::uint64_t block;
    std::memcpy(&block, bytes.data() + position, sizeof block);
    // A set high bit only says that some byte of the block is not ASCII; the byte loop below finds
    // which one, so the result does not depend on byte order.
    if (block & kHighBits) break;
    position += 8;
  }
  while (position < bytes.size() && static_cast<unsigned char>(bytes[position]) < 0x80) ++position;
  return position - start;
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The sequence of well-formed UTF-8 that the lead byte at `position` (0x80 or above) begins.
struct Utf8Sequence {
  std::size_t length = 0;      // the bytes of a whole sequence; 0 when the byte begins none
  std::size_t wellFormed = 0;  // how many of them stand in the data and fit, the lead included
  char32_t value = 0;          // the code point, when the whole sequence is there
};

// Reads the lead without a bounds check, so `position` must be before the end. Stops at the first
// byte that does not fit or at the end of the data, leaving `wellFormed` below `length`; `value`
// is then only partial.
Utf8Sequence sequenceAt(std::string_view bytes, std::size_t position) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byteAt(position);
  // The valid ranges of the byte after the lead (Unicode's well-formed sequences): they
  // exclude overlong forms, surrogates and code points above U+10FFFF.
  Utf8Sequence sequence;
  unsigned char secondLow = 0x80, secondHigh = 0xBF;
  // C0 and C1 are left out because they could only encode values below 0x80, which take one byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    sequence.length = 2;
    sequence.value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    sequence.length = 3;
    sequence.value = lead & 0x0F;
    // E0 9F BF would be U+07FF, which fits in two bytes.
    if (lead == 0xE0) secondLow = 0xA0;
    // ED A0 80 would be U+D800, the first surrogate.
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    sequence.length = 4;
    sequence.value = lead & 0x07;
    // F0 8F BF BF would be U+FFFF, which fits in three bytes.
    if (lead == 0xF0) secondLow = 0x90;
    // F4 90 80 80 would be U+110000, one past the last code point.
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return sequence;
  }
  sequence.wellFormed = 1;
  for (std::size_t i = 1; i < sequence.length && position + i < bytes.size(); ++i) {
    const unsigned char next = byteAt(position + i);
    const bool fits = i == 1 ? next >= secondLow && next <= secondHigh : isContinuation(next);
    if (!fits) break;
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    sequence.value = (sequence.value << 6) | (next & 0x3F);
    ++sequence.wellFormed;
  }
  return sequence;
}

}  // namespace

char32_t decodeUtf8MultiByteAt(std::string_view bytes, std::size_t& position) {
  if (static_cast<unsigned char>(bytes[position]) < 0x80) return static_cast<unsigned char>(bytes[position++]);
  const Utf8Sequence sequence = sequenceAt(bytes, position);
  if (sequence.length == 0 || sequence.wellFormed < sequence.length) {
    // Moves past the lead alone, so the bytes after it are judged afresh: in E2 41 the 'A'
    // survives.
    ++position;
    return kReplacementCharacter;
  }
  position += sequence.length;
  return sequence.value;
}

Utf8Scan scanUtf8(std::string_view bytes) {
  std::size_t position = 0;
  while (position < bytes.size()) {
    position += asciiRunLength(bytes, position);
    if (position >= bytes.size()) break;
    const Utf8Sequence sequence = sequenceAt(bytes, position);
    if (sequence.length > 0 && sequence.wellFormed == sequence.length) {
      // The ASCII run ended on a byte of 0x80 or above, so a whole sequence here has at least two
      // bytes.
      position += sequence.length;
    } else if (sequence.length > 0 && position + sequence.wellFormed == bytes.size()) {
      // The fitting bytes reach the end of the data: E2 82 at the end stops here, while E2 41 is
      // invalid because 41 breaks the sequence.
      return {position, Utf8Scan::Stop::Unfinished};
    } else {
      return {position, Utf8Scan::Stop::Invalid};
    }
  }
  return {bytes.size(), Utf8Scan::Stop::End};
}

std::u32string decodeUtf8Lenient(std::string_view bytes) {
  std::u32string out;
  // A byte yields at most one code point, so this is enough for the whole result.
  out.reserve(bytes.size());
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::size_t ascii = asciiRunLength(bytes, position);
    for (std::size_t i = 0; i < ascii; ++i) out.push_back(static_cast<unsigned char>(bytes[position + i]));
    position += ascii;
    if (position < bytes.size()) out.push_back(decodeUtf8At(bytes, position));
  }
  return out;
}

// The value picks the length, and each byte after the lead carries six bits: U+20AC gives E2, 82,
// AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementCharacter;  // not encodable in UTF-8
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Recurses once only, since U+FFFD takes the three-byte branch.
    appendUtf8(out, kReplacementCharacter);
  }
}

std::string encodeUtf8(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t c : codePoints) appendUtf8(out, c);
  return out;
}

std::string sanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::size_t ascii = asciiRunLength(bytes, position);
    out.append(bytes.substr(position, ascii));
    position += ascii;
    if (position >= bytes.size()) break;
    const std::size_t start = position;
    // Only the move of `position` matters here; the good bytes are copied as they stand rather
    // than encoded again.
    decodeUtf8At(bytes, position);
    // A non-ASCII code point takes at least two bytes: one byte consumed is a bad byte.
    if (position - start == 1) {
      appendUtf8(out, kReplacementCharacter);
    } else {
      out.append(bytes.substr(start, position - start));
    }
  }
  return out;
}

bool isValidUtf8(std::string_view bytes) { return scanUtf8(bytes).stop == Utf8Scan::Stop::End; }

std::size_t codePointCount(std::string_view bytes) {
  std::size_t count = 0;
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::size_t ascii = asciiRunLength(bytes, position);
    count += ascii;
    position += ascii;
    if (position < bytes.size()) {
      decodeUtf8At(bytes, position);
      // A bad byte counts as one, as it becomes one U+FFFD: E2 82 41 counts three.
      ++count;
    }
  }
  return count;
}

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  forEachWord(text, [&words](std::string_view word) { words.push_back(word); });
  return words;
}

std::vector<std::string_view> splitAt(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t end = text.find(separator); end != std::string_view::npos;
       end = text.find(separator, start)) {
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // After a final separator `start` equals the size, which substr accepts, giving the last empty
  // field.
  fields.push_back(text.substr(start));
  return fields;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines = splitAt(text, '\n');
  // splitAt returns at least one field, so back() is valid even for an empty text. Only one empty
  // field goes: "a\n\n" keeps {"a", ""}.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::string_view trimLeadingSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    // Decodes on a copy of the position, so a character that is not space stays in the result.
    if (!isWordSeparatorSpace(decodeUtf8At(text, next))) break;
    begin = next;
  }
  return text.substr(begin);
}

std::string_view trimTrailingSpace(std::string_view text) {
  // Backwards: the last character starts at most three continuation bytes before the end;
  // a byte that does not decode up to the end is a bad byte, which is no white space.
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t lead = end - 1;
    // Steps back over at most three continuation bytes, the most a sequence can have, so a long
    // run of stray ones is not walked through for each character.
    while (lead > 0 && end - lead < 4 && isContinuation(static_cast<unsigned char>(text[lead]))) {
      --lead;
    }
    std::size_t decodedEnd = lead;
    const char32_t c = decodeUtf8At(text, decodedEnd);
    // The character must end exactly at `end`: for 20 80 the walk back reaches the space, but it
    // decodes to only one byte, so the stray 80 stops the trimming and both bytes stay.
    if (decodedEnd != end || !isWordSeparatorSpace(c)) break;
    end = lead;
  }
  return text.substr(0, end);
}

std::string_view trimSpace(std::string_view text) { return trimTrailingSpace(trimLeadingSpace(text)); }

namespace {

void appendHexDigits(std::string& out, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Highest digit first, padded with zeros: 0x9B in four digits gives "009b".
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string showControlCharacters(std::string_view text) {
  std::string shown;
  shown.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // At the end of the text this is 0, so a lone final C2 is copied as it is.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      appendHexDigits(shown, byte, 2);
    } else if (byte == 0xC2 && next >= 0x80 && next < 0xA0) {
      shown += "\\u";
      // After C2 the second byte equals the code point: C2 9B is U+009B. The index then skips that
      // byte so that it is not copied as well.
      appendHexDigits(shown, next, 4);
      ++i;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

}  // namespace vantu::support
