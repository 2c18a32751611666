#pragma once

// Tests on the eight bytes of a 64-bit word at once.

#include <cstdint>

namespace vantu::support {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of each byte of `word` that is zero, and no other bit: exact, as no sum
// below carries from one byte into the next.
constexpr std::uint64_t zeroByteBits(std::uint64_t word) {
  return ~(((word & ~kHighBits) + ~kHighBits) | word) & kHighBits;
}

// The high bit of each byte of `word` that is at least `lowest` (1 to 0x80), where every
// byte of `word` is below 0x80: exact, as no sum then carries into the next byte.
constexpr std::uint64_t asciiAtLeastBits(std::uint64_t word, unsigned lowest) {
  return (word + kEveryByte * (0x80 - lowest)) & kHighBits;
}

// The high bit of each byte of `word` that is `byte`, and no other bit.
constexpr std::uint64_t byteBits(std::uint64_t word, unsigned char byte) {
  return zeroByteBits(word ^ (kEveryByte * byte));
}

}  // namespace vantu::support
