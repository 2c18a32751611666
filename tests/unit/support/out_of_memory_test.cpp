#include "support/out_of_memory.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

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
  EXPECT_EQ(failureOf([] {
              duringStep("evaluating", [] { duringStep("resampling", [] { throw std::bad_alloc(); }); });
            }),
            "out of memory while resampling");
  // Other failures pass unchanged.
  EXPECT_EQ(failureOf([] { duringStep("evaluating", [] { throw std::runtime_error("bad line"); }); }), "bad line");
}

}  // namespace
}  // namespace vantu::support
