#pragma once

// The minimum frequency T of the worst-features ranking (--min-frequency): a word-like
// featuroid is tested only when T <= count and T <= total - count, its count being the
// number of its occurrences and total the number of ranked items, so that enough items
// lie on either side of the test. Numerical featuroids are tested whatever their counts.

#include <cstdint>

#include <gmpxx.h>

namespace vantu {

class FrequencyThreshold {
 public:
  explicit FrequencyThreshold(const mpz_class& minimum);

  // count >= T: the test of the frequency pre-filter.
  bool reachedBy(std::uint64_t count) const;
  // count >= T and total - count >= T, the difference taken as a signed number (a count
  // above the total leaves less than nothing on the other side): whether the p-value
  // stage tests a word-like featuroid.
  bool admits(std::uint64_t count, std::uint64_t total) const;

 private:
  // T clamped to the counts: 0 for any T below 1; absent for a T beyond every count.
  bool reachable_ = true;
  std::uint64_t minimum_ = 0;
  // -T for a T below 0, clamped to the counts: how far a count may pass the total.
  std::uint64_t surplusAllowed_ = 0;
};

}  // namespace vantu
