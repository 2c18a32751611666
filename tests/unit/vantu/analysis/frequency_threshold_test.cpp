/*
 * Checks the two questions a frequency threshold answers: whether a count reaches the minimum, and
 * whether both the count and the rest of the total do.
 */
#include "vantu/analysis/frequency_threshold.hpp"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace vantu {
namespace {

TEST(FrequencyThreshold, AdmitsCountsWithEnoughItemsOnEitherSide) {
  struct Case {
    std::string minimum;
    std::uint64_t total;
    std::uint64_t count;
    bool reached;
    bool admitted;
  };
  // With minimum 3 and total 10, a count of 7 leaves 3 and is admitted; 8 leaves 2 and is only
  // reached. With minimum -4, a count of 14 leaves -4 and passes, 15 leaves -5 and fails.
  const Case cases[] = {
      {"1", 10, 0, false, false}, {"1", 10, 1, true, true},  {"1", 10, 9, true, true},
      {"1", 10, 10, true, false}, {"3", 10, 2, false, false}, {"3", 10, 3, true, true},
      {"3", 10, 7, true, true},   {"3", 10, 8, true, false},  {"6", 10, 5, false, false},
      {"6", 10, 6, true, false},  {"0", 10, 10, true, true},  {"0", 10, 0, true, true},
      {"-4", 10, 10, true, true}, {"100000000000000000000000", 10, 5, false, false},
      // A count above the total leaves total - count below 0, never a wrapped difference.
      {"1", 10, 12, true, false}, {"0", 10, 11, true, false}, {"-4", 10, 14, true, true},
      {"-4", 10, 15, true, false}, {"-100000000000000000000000", 0, UINT64_MAX, true, true},
  };
  for (const Case& c : cases) {
    // The minimum is read from text because some cases do not fit in 64 bits.
    const FrequencyThreshold threshold{mpz_class(c.minimum)};
    EXPECT_EQ(threshold.reachedBy(c.count), c.reached) << c.minimum << " " << c.count;
    EXPECT_EQ(threshold.admits(c.count, c.total), c.admitted) << c.minimum << " " << c.count << "/" << c.total;
  }
}

}  // namespace
}  // namespace vantu
