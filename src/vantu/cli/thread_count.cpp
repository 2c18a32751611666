#include "vantu/cli/thread_count.hpp"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/number_text.hpp"

namespace vantu {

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

std::optional<unsigned> threadCountOfVariable(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  const bool digits =
      !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const std::optional<std::uint64_t> count = digits ? support::digitsValue(text, mostThreads) : std::nullopt;
  if (!count || *count == 0) {
    throw std::runtime_error(std::string(threadCountVariable) + " must be a whole number from 1 to " +
                             std::to_string(mostThreads) + ", not `" + std::string(text) + "`");
  }
  return static_cast<unsigned>(*count);
}

unsigned runThreadCount() {
  if (const std::optional<unsigned> asked = threadCountOfVariable(std::getenv(threadCountVariable))) return *asked;
  return cpusOfThisProcess();
}

}  // namespace vantu
