#pragma once

// The words of an ASCII text, the runs of bytes between its white space (TAB to CR, and
// the space), found sixty-four bytes at a time rather than byte by byte: a word end is a
// branch that no predictor guesses.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/byte_words.hpp"

namespace vantu::support {

namespace ascii_words_detail {

// The high bit of each byte of `word` that is ASCII white space; every byte of `word` is
// ASCII, so no sum below carries into the next byte.
constexpr std::uint64_t spaceBits(std::uint64_t word) {
  const std::uint64_t isSpace = byteBits(word, ' ');
  const std::uint64_t fromTab = asciiAtLeastBits(word, '\t');
  const std::uint64_t pastCarriageReturn = asciiAtLeastBits(word, '\r' + 1);
  return isSpace | (fromTab & ~pastCarriageReturn);
}

// The high bits of the eight bytes of `bits` as eight bits, byte k's as bit k.
constexpr std::uint64_t packedHighBits(std::uint64_t bits) {
  return (((bits >> 7) & kEveryByte) * 0x0102040810204080ULL) >> 56;
}

// Bit i for byte base + i of text[base, base + 64): set for white space and for the
// bytes past the end of the text. Little-endian.
inline std::uint64_t spaceMask(std::string_view text, std::size_t base) {
  std::uint64_t mask = 0;
  for (std::size_t k = 0; k < 8; ++k) {
    const std::size_t at = base + 8 * k;
    std::uint64_t word = kEveryByte * ' ';
    if (at + 8 <= text.size()) {
      std::memcpy(&word, text.data() + at, 8);
    } else if (at < text.size()) {
      std::memcpy(&word, text.data() + at, text.size() - at);
    }
    mask |= packedHighBits(spaceBits(word)) << (8 * k);
  }
  return mask;
}

}  // namespace ascii_words_detail

// Whether forEachAsciiWord can split texts here: its masks are little-endian.
inline constexpr bool kAsciiWordsSplitFast = std::endian::native == std::endian::little;

// Calls onWord(start, end) for each word of an ASCII text, in order. Only where
// kAsciiWordsSplitFast.
template <typename OnWord>
void forEachAsciiWord(std::string_view text, OnWord onWord) {
  bool inWord = false;
  std::size_t wordStart = 0;
  for (std::size_t base = 0; base < text.size(); base += 64) {
    const std::uint64_t spaces = ascii_words_detail::spaceMask(text, base);
    // The bits from `from` on are not yet looked at; each step finds the next change.
    for (unsigned from = 0; from < 64;) {
      const std::uint64_t next = (inWord ? spaces : ~spaces) & (~std::uint64_t{0} << from);
      if (next == 0) break;
      from = static_cast<unsigned>(std::countr_zero(next));
      if (inWord) {
        onWord(wordStart, base + from);
      } else {
        wordStart = base + from;
      }
      inWord = !inWord;
    }
  }
  if (inWord) onWord(wordStart, text.size());
}

}  // namespace vantu::support
