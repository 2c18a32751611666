#include "vantu/analysis/frequency_threshold.hpp"

#include <limits>

namespace vantu {

FrequencyThreshold::FrequencyThreshold(const mpz_class& minimum) {
  if (minimum <= 0) return;
  if (minimum > std::numeric_limits<unsigned long>::max()) {
    reachable_ = false;
    return;
  }
  minimum_ = minimum.get_ui();
}

bool FrequencyThreshold::reachedBy(std::uint64_t count) const { return reachable_ && count >= minimum_; }

bool FrequencyThreshold::admits(std::uint64_t count, std::uint64_t total) const {
  return reachedBy(count) && total - count >= minimum_;
}

}  // namespace vantu
