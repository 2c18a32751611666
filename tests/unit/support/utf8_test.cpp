/*
 * Checks decoding, encoding and the text helpers built around UTF-8. The decoding table serves
 * three functions at once, so that the decoder, the code point count and the sanitizer agree on
 * what a bad byte is. The other tests cover stepping by position, a round trip of the scalar
 * values, separator spaces, line splitting and the display of control characters.
 */
#include "support/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantu::support {
namespace {

constexpr char32_t R = kReplacementCharacter;

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u32string expected;
};

// A broken sequence counts byte by byte, not as one unit: "a\xE2\x82" gives the letter and two
// replacements. A good sequence after a bad byte is still found, as in "\xC3\xC3\xA9", where only
// the first byte is replaced.
TEST(Utf8, DecodesLenientlyWithOneReplacementPerBadByte) {
  // Literals are split where a hexadecimal digit follows an escape, since "\x80b" would be read as
  // a single escape. The text with a nul byte needs its length given, or the string would end at
  // that byte.
  const DecodeCase cases[] = {
      {"empty", "", U""},
      {"ascii", "abc", U"abc"},
      {"two to four byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
      {"boundaries of the ranges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       U"\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF"},
      {"nul byte kept", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
      {"lone continuation", "a\x80" "b", {U'a', R, U'b'}},
      {"invalid leads", "\xC0\xC1\xF5\xFF", {R, R, R, R}},
      {"overlong two bytes", "\xC0\xAF", {R, R}},
      {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
      {"overlong four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
      {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", {R, R, R, R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"truncated at the end", "a\xE2\x82", {U'a', R, R}},
      {"truncated before ascii", "\xF0\x9F\x98" "A", {R, R, R, U'A'}},
      {"bad lead then valid sequence", "\xFF\xC3\xA9", {R, U'\u00E9'}},
      {"two-byte lead followed by a lead", "\xC3\xC3\xA9", {R, U'\u00E9'}},
      {"U+FFFD itself", "\xEF\xBF\xBD", {R}},
      // Longer than one 8-byte block so that the ASCII fast path hands over mid-text.
      {"bad bytes between ascii blocks", "abcdefghij\xC3\xA9klmnopqrstu\xFFvw",
       U"abcdefghij\u00E9klmnopqrstu\uFFFDvw"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeUtf8Lenient(c.bytes), c.expected);
    // Replacements count as code points too, so a count taken without decoding must match the
    // decoded size.
    EXPECT_EQ(codePointCount(c.bytes), c.expected.size());
    EXPECT_EQ(sanitizeUtf8(c.bytes), encodeUtf8(c.expected));
  }
}

// The first call takes the whole three-byte sequence, from 0 to 3. The two bytes left are a
// truncated one, so each call replaces one byte and moves on by one, to 4 and then to 5, the end.
TEST(Utf8, DecodeAtStepsOverOneBadByteOrOneSequence) {
  const std::string bytes = "\xE2\x82\xAC\xE2\x82";
  std::size_t position = 0;
  EXPECT_EQ(decodeUtf8At(bytes, position), U'\u20AC');
  EXPECT_EQ(position, 3u);
  EXPECT_EQ(decodeUtf8At(bytes, position), R);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(decodeUtf8At(bytes, position), R);
  EXPECT_EQ(position, 5u);
}

TEST(Utf8, EveryScalarValueRoundTrips) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are no scalar values and encode as U+FFFD, so they could not round-trip.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string bytes;
    appendUtf8(bytes, c);
    const std::u32string decoded = decodeUtf8Lenient(bytes);
    // An assertion that stops the test guards the index below and keeps a broken codec from
    // reporting a million failures.
    ASSERT_EQ(decoded.size(), 1u) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(decoded[0], c) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(Utf8, UnencodableCodePointsBecomeReplacementCharacters) {
  EXPECT_EQ(encodeUtf8(std::u32string{0xD800, U'a', 0x110000}), "\xEF\xBF\xBD" "a\xEF\xBF\xBD");
}

// No-break spaces (0xA0, 0x202F) separate words here, while next line (0x85), the line and
// paragraph separators (0x2028, 0x2029) and zero-width characters (0x200B, 0xFEFF) do not.
TEST(Utf8, WordSeparatorSpaces) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A,
                     0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(isWordSeparatorSpace(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x85, 0x200B, 0x2028, 0x2029, 0xFEFF, 0x1F600}) {
    EXPECT_FALSE(isWordSeparatorSpace(c)) << std::hex << static_cast<unsigned>(c);
  }
}

// A line feed ends a line rather than starting another, so "\n" is one empty line and the empty
// text has none.
TEST(Utf8, SplitLinesDropsOnlyTheFinalLineFeed) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", {}}, {"\n", {""}}, {"a", {"a"}}, {"a\nb", {"a", "b"}}, {"a\nb\n", {"a", "b"}}, {"\n\na\n", {"", "", "a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
}

// U+009B, stored as the two bytes C2 9B, is a control character and is written out, but the
// no-break space C2 A0 stays. Invalid bytes pass unchanged. Backslashes are not doubled, so the
// shown form cannot always be turned back into the text.
TEST(Utf8, MessagesShowControlCharactersWrittenOut) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain/path ż.tsv", "plain/path ż.tsv"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"csi\xc2\x9b" "2J nbsp\xc2\xa0", "csi\\u009b2J nbsp\xc2\xa0"},
      {"bad \xff\xc2 bytes\xc2", "bad \xff\xc2 bytes\xc2"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(showControlCharacters(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace vantu::support
