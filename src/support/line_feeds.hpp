#pragma once

// Finding the LINE FEEDs of a buffer of many short lines. A call of memchr per line costs
// more than the scan itself when lines are a few bytes long, so the buffer is compared 64
// bytes at a time into a bit mask and the line feeds are taken from the mask.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantu::support {

namespace detail {

#if defined(__SSE2__)
// Bit i is set when data[i] is a LINE FEED, for the 64 bytes from data.
inline std::uint64_t lineFeedMask(const char* data) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
    mask |= static_cast<std::uint64_t>(bits) << (16 * part);
  }
  return mask;
}
#endif

}  // namespace detail

// Calls `onLineFeed(offset)` with the offset of each LINE FEED of data[0, size), in order,
// until it returns false.
template <typename OnLineFeed>
void forEachLineFeed(const char* data, std::size_t size, OnLineFeed&& onLineFeed) {
  std::size_t block = 0;
#if defined(__SSE2__)
  for (; size - block >= 64; block += 64) {
    for (std::uint64_t mask = detail::lineFeedMask(data + block); mask != 0; mask &= mask - 1) {
      if (!onLineFeed(block + static_cast<std::size_t>(__builtin_ctzll(mask)))) return;
    }
  }
#endif
  const char* position = data + block;
  const char* const end = data + size;
  while (position != end) {
    const void* found = std::memchr(position, '\n', static_cast<std::size_t>(end - position));
    if (found == nullptr) return;
    const auto* lineFeed = static_cast<const char*>(found);
    if (!onLineFeed(static_cast<std::size_t>(lineFeed - data))) return;
    position = lineFeed + 1;
  }
}

}  // namespace vantu::support
