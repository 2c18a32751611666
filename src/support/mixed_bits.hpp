#pragma once

#include <cstdint>

namespace vantu::support {

// Every bit of `h` spread over all 64 (the final mix of the 64-bit MurmurHash3): a
// bijection, so distinct inputs stay distinct.
inline std::uint64_t mixedBits(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace vantu::support
