#include "support/allocator_settings.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantu::support {

void tuneAllocatorForBuffers() {
#if defined(__GLIBC__)
  // Larger blocks are still mapped of their own; the heap keeps up to 32 MiB freed at its
  // top, and grows 4 MiB at a time beyond what is asked.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, 4 << 20);
#endif
}

}  // namespace vantu::support
