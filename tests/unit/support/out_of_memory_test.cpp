/*
 * Checks what duringStep makes of a failure thrown inside a named step. Each case goes through
 * failureOf, which turns whatever escapes into its message, so a whole failure path becomes one
 * string comparison. Exhausted memory takes the name of the step, a refused thread start gets its
 * own wording, and other errors keep their text.
 */
#include "support/out_of_memory.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vantu::support {
namespace {

std::string failureOf(void (*run)()) {
  try {
    run();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "<none>";
}

TEST(DuringStep, ExhaustedMemoryNamesTheInnermostStep) {
  EXPECT_EQ(duringStep("reading", [] { return 7; }), 7);
  EXPECT_EQ(failureOf([] { duringStep("reading the options", []() -> int { throw std::bad_alloc(); }); }),
            "out of memory while reading the options");
  // The inner step meets the bad_alloc first; the outer one must leave that message alone, or the
  // text would name "evaluating".
  EXPECT_EQ(failureOf([] {
              duringStep("evaluating", [] { duringStep("resampling", [] { throw std::bad_alloc(); }); });
            }),
            "out of memory while resampling");
  // Other failures pass unchanged.
  EXPECT_EQ(failureOf([] { duringStep("evaluating", [] { throw std::runtime_error("bad line"); }); }), "bad line");
}

// std::thread's error when the system refuses another thread, where nothing could go on
// without it: named as such, not as exhausted memory.
TEST(DuringStep, AThreadThatCannotStartIsNamed) {
  EXPECT_EQ(failureOf([] {
              duringStep("ranking", [] {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
              });
            }),
            "cannot start a thread: Resource temporarily unavailable");
  // The expected text comes from the library itself, as the wording of system_error differs
  // between standard libraries.
  const std::string otherError = std::system_error(std::make_error_code(std::errc::invalid_argument)).what();
  EXPECT_EQ(failureOf([] {
              duringStep("ranking", [] { throw std::system_error(std::make_error_code(std::errc::invalid_argument)); });
            }),
            otherError);
}

}  // namespace
}  // namespace vantu::support
