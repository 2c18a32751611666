/*
 * Hashes a byte string in one pass: each whole four-byte block is scrambled and folded into the
 * running state, then the leftover bytes, then the length, and finalMix spreads the result over
 * all 32 bits.
 */
#include "support/murmur_hash3.hpp"

#include <cstddef>

namespace vantu::support {
namespace {

constexpr std::uint32_t kC1 = 0xcc9e2d51u;
constexpr std::uint32_t kC2 = 0x1b873593u;

constexpr std::uint32_t rotateLeft(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Goes through unsigned char, as a plain char may be signed: 0x80 would widen to 0xffffff80 and
// spoil the higher bytes.
std::uint32_t byteAt(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
}

std::uint32_t scrambleBlock(std::uint32_t k) {
  k *= kC1;
  k = rotateLeft(k, 15);
  k *= kC2;
  return k;
}

std::uint32_t finalMix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

}  // namespace

std::uint32_t murmurHash3X86_32(std::string_view bytes, std::uint32_t seed) {
  std::uint32_t h = seed;
  const std::size_t blockCount = bytes.size() / 4;
  for (std::size_t block = 0; block < blockCount; ++block) {
    const std::size_t i = block * 4;
    const std::uint32_t k = byteAt(bytes, i) | (byteAt(bytes, i + 1) << 8) |
                            (byteAt(bytes, i + 2) << 16) | (byteAt(bytes, i + 3) << 24);
    h ^= scrambleBlock(k);
    h = rotateLeft(h, 13);
    h = h * 5 + 0xe6546b64u;
  }

  const std::size_t tail = blockCount * 4;
  std::uint32_t k = 0;
  // Seven bytes leave tail = 4 and three bytes over: the cases fall through bytes 6, 5 and 4, then
  // scramble once.
  switch (bytes.size() & 3) {
    case 3:
      k ^= byteAt(bytes, tail + 2) << 16;
      [[fallthrough]];
    case 2:
      k ^= byteAt(bytes, tail + 1) << 8;
      [[fallthrough]];
    case 1:
      k ^= byteAt(bytes, tail);
      h ^= scrambleBlock(k);
      break;
    case 0:
      break;
  }

  h ^= static_cast<std::uint32_t>(bytes.size());
  return finalMix(h);
}

}  // namespace vantu::support
