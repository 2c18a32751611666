/*
 * Checks how a thread count is read from the text of a variable and how the CPU count follows the
 * affinity mask. The first test compares both values and exact error messages. The second narrows
 * the mask, takes the count and puts the old mask back before judging it.
 */
#include "vantu/cli/thread_count.hpp"
#include "support/cpu_count.hpp"

#include <sched.h>

#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace vantu {
namespace {

TEST(ThreadCount, TheVariableGivesAWholeNumberOfThreadsOrAnError) {
  EXPECT_EQ(threadCountOfVariable(nullptr), std::nullopt);
  for (const auto& [text, count] : {std::pair{"1", 1u}, {"16", 16u}, {"0004", 4u}, {"1024", 1024u}}) {
    EXPECT_EQ(threadCountOfVariable(text), count) << text;
  }
  // An empty text is an error, unlike a null pointer, which gives no count. The last entry
  // overflows 64 bits and must get the same message, not a wrapped number.
  for (const char* text : {"", "0", "1025", "-3", "+3", " 4", "4 ", "4x", "abc", "99999999999999999999999"}) {
    try {
      threadCountOfVariable(text);
      ADD_FAILURE() << "no error for `" << text << "`";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), "VANTU_THREADS must be a whole number from 1 to 1024, not `" + std::string(text) + "`");
    }
  }
}

// The count follows the CPUs the process may run on, not the machine's: pinned to one
// CPU, it is one.
TEST(ThreadCount, TheCpusAreThoseOfTheAffinityMask) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // The pin needs a CPU from the current mask, and CPU 0 may not be in it.
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = support::cpusOfThisProcess();
  // Restored before the count is judged, so that a wrong count can't leave later tests pinned to
  // one CPU.
  ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(pinned, 1u);
}

}  // namespace
}  // namespace vantu
