/*
 * Checks when a Lazy runs its computation and who shares the result. Counters captured by
 * reference count the runs, a weak_ptr shows when the computation's captures are freed, and a
 * second handle shows what take() leaves behind.
 */
#include "support/lazy.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace vantu::support {
namespace {

TEST(Lazy, ComputesOnceAndOnlyWhenRead) {
  int computations = 0;
  const Lazy<std::string> lazy = Lazy<std::string>::of([&computations] {
    ++computations;
    return std::string("value");
  });
  const Lazy<std::string> copy = lazy;
  EXPECT_EQ(computations, 0);
  EXPECT_FALSE(lazy.isComputed());
  // Reading through the copy also computes the original, since both share one state; the count
  // therefore stays at 1 after both reads.
  EXPECT_EQ(copy.get(), "value");
  EXPECT_EQ(lazy.get(), "value");
  EXPECT_TRUE(lazy.isComputed());
  EXPECT_EQ(computations, 1);

  const Lazy<int> ready = Lazy<int>::ready(7);
  EXPECT_TRUE(ready.isComputed());
  EXPECT_EQ(ready.get(), 7);
}

TEST(Lazy, AFailingComputationFailsWhenReadAndAgainLater) {
  int attempts = 0;
  const Lazy<int> failing = Lazy<int>::of([&attempts]() -> int {
    ++attempts;
    throw std::runtime_error("cannot compute");
  });
  EXPECT_EQ(attempts, 0);
  EXPECT_THROW(failing.get(), std::runtime_error);
  EXPECT_FALSE(failing.isComputed());
  EXPECT_THROW(failing.get(), std::runtime_error);
  // A failure is not stored: each get() runs the computation again and throws anew.
  EXPECT_EQ(attempts, 2);
}

TEST(Lazy, ReleasesWhatTheComputationHeldOnceItRan) {
  auto held = std::make_shared<int>(3);
  const std::weak_ptr<int> watch = held;
  Lazy<int> lazy = Lazy<int>::of([held = std::move(held)] { return *held + 1; });
  // The moved capture is now the sole owner of the int, so the pointer expires only if the Lazy
  // drops its computation.
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(lazy.get(), 4);
  EXPECT_TRUE(watch.expired());
}

TEST(Lazy, TakeMovesOutOnlyWhenNothingShares) {
  Lazy<std::string> alone = Lazy<std::string>::of([] { return std::string(100, 'a'); });
  EXPECT_EQ(std::move(alone).take(), std::string(100, 'a'));

  Lazy<std::string> shared = Lazy<std::string>::of([] { return std::string(100, 'b'); });
  const Lazy<std::string> other = shared;
  EXPECT_EQ(std::move(shared).take(), std::string(100, 'b'));
  // The other handle must still read the whole string after take().
  EXPECT_EQ(other.get(), std::string(100, 'b'));
}

}  // namespace
}  // namespace vantu::support
