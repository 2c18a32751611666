#include "support/cpu_count.hpp"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <optional>
#include <thread>

namespace vantu::support {

namespace {

struct CpuSetDeleter {
  void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};

// The CPUs of the affinity mask, or nothing when the kernel does not tell; the mask is
// asked for with room for ever more CPUs while it is too small for the kernel's.
std::optional<unsigned> affinityCpus() {
  for (int room = 1024; room <= (1 << 22); room *= 2) {
    const std::unique_ptr<cpu_set_t, CpuSetDeleter> set(CPU_ALLOC(room));
    if (!set) return std::nullopt;
    const std::size_t size = CPU_ALLOC_SIZE(room);
    CPU_ZERO_S(size, set.get());
    if (::sched_getaffinity(0, size, set.get()) == 0) return static_cast<unsigned>(CPU_COUNT_S(size, set.get()));
    if (errno != EINVAL) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

unsigned cpusOfThisProcess() {
  // Without a mask to read, the machine's count is the best there is.
  const unsigned cpus = affinityCpus().value_or(std::thread::hardware_concurrency());
  return std::max(cpus, 1u);
}

}  // namespace vantu::support
