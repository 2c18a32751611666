/*
 * Reduces an arbitrary-precision minimum to 64-bit fields once, so that both count tests run on
 * plain unsigned comparisons.
 */
#include "vantu/analysis/frequency_threshold.hpp"

#include <limits>

namespace vantu {

FrequencyThreshold::FrequencyThreshold(const mpz_class& minimum) {
  if (minimum < 0) {
    const mpz_class surplus = -minimum;
    surplusAllowed_ = surplus > std::numeric_limits<unsigned long>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                                           : surplus.get_ui();
    return;
  }
  if (minimum == 0) return;
  if (minimum > std::numeric_limits<unsigned long>::max()) {
    // A flag, since a minimum clamped to the largest value would still admit a count equal to it.
    reachable_ = false;
    return;
  }
  minimum_ = minimum.get_ui();
}

bool FrequencyThreshold::reachedBy(std::uint64_t count) const { return reachable_ && count >= minimum_; }

bool FrequencyThreshold::admits(std::uint64_t count, std::uint64_t total) const {
  if (!reachedBy(count)) return false;
  // Subtracted this way round so as not to wrap: with T = -3 and total 10, count 12 passes (2 <=
  // 3), 14 does not.
  if (count > total) return count - total <= surplusAllowed_;
  return total - count >= minimum_;
}

}  // namespace vantu
