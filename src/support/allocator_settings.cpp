/*
 * Caps glibc's malloc arenas according to the process's address-space limit; with any other C
 * library the function does nothing.
 */
#include "support/allocator_settings.hpp"

#include <cstddef>  // defines __GLIBC__ with the C library's other macros

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#endif

namespace vantu::support {

void fitArenasToAddressSpace() {
#if defined(__GLIBC__)
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  constexpr std::uint64_t kArenaReserve = std::uint64_t{64} << 20;
  // A 4 GiB limit gives 4 arenas; below 1 GiB the quotient is 0, which the clamp raises to 1.
  const std::uint64_t arenas = std::uint64_t{limit.rlim_cur} / 16 / kArenaReserve;
  mallopt(M_ARENA_MAX, static_cast<int>(std::clamp<std::uint64_t>(arenas, 1, 1 << 20)));
#endif
}

}  // namespace vantu::support
