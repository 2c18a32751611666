/*
 * Decides how many threads a run uses: the environment variable is looked up first and its text
 * checked strictly, and the CPU count serves only when the variable is not set. A bad value throws
 * rather than falling back to the CPU count.
 */
#include "vantu/cli/thread_count.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/cpu_count.hpp"
#include "support/number_text.hpp"

namespace vantu {

std::optional<unsigned> threadCountOfVariable(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  // The digit test comes before the conversion, so an empty text, "+4" and "4 " all leave the
  // count absent and are refused below, as "0" is.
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
  return support::cpusOfThisProcess();
}

}  // namespace vantu
