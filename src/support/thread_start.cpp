/*
 * Counts down a process-wide allowance of thread starts, read from the environment at first use or
 * set by a call, and words the error of a refused start.
 */
#include "support/thread_start.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vantu::support {

ThreadStartFailure::ThreadStartFailure(int error)
    : std::runtime_error(std::string("cannot start a thread: ") + std::strerror(error)) {}

namespace thread_start_detail {

namespace {

constexpr const char* kTestLimitVariable = "VANTU_TEST_THREAD_STARTS";

// The starts the test limit leaves; negative when there is no limit.
std::atomic<long long>& startsLeft() {
  static std::atomic<long long> left = [] {
    const char* value = std::getenv(kTestLimitVariable);
    if (value == nullptr) return -1LL;
    char* end = nullptr;
    const long long limit = std::strtoll(value, &end, 10);
    // An empty value, trailing characters or a negative number mean no limit: "12x" gives -1.
    return *value != '\0' && *end == '\0' && limit >= 0 ? limit : -1LL;
  }();
  return left;
}

}  // namespace

bool startAllowed() {
  std::atomic<long long>& left = startsLeft();
  long long now = left.load(std::memory_order_relaxed);
  while (now != -1) {
    if (now == 0) return false;
    // A failed exchange reloads `now`, so two threads cannot both take the last start.
    if (left.compare_exchange_weak(now, now - 1, std::memory_order_relaxed)) return true;
  }
  return true;
}

}  // namespace thread_start_detail

void limitThreadStartsForTesting(long long starts) {
  // Every negative count becomes -1, the one value startAllowed takes for no limit.
  thread_start_detail::startsLeft().store(starts < 0 ? -1 : starts, std::memory_order_relaxed);
}

}  // namespace vantu::support
