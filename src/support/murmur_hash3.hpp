#pragma once

#include <cstdint>
#include <string_view>

namespace vantu::support {

// The 32-bit MurmurHash3 of `bytes` (the x86_32 variant), with `seed` as the initial
// hash: four-byte blocks and the one to three tail bytes are read little-endian whatever
// the machine's byte order, and the length modulo 2^32 is mixed in before the final mix.
std::uint32_t murmurHash3X86_32(std::string_view bytes, std::uint32_t seed);

}  // namespace vantu::support
