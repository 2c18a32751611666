#include "support/byte_key_map.hpp"

#include <functional>

namespace vantu::support {

std::uint64_t mixedBits(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

std::uint64_t byteKeyHash(std::string_view key) {
  // std::hash of a text is well mixed in its low bits; the final mix spreads them over
  // all 64, since the map and its callers choose by different ones.
  return mixedBits(std::hash<std::string_view>{}(key));
}

}  // namespace vantu::support
