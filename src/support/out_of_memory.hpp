#pragma once

// Exhausted memory reported as the step that needed it: "out of memory while STEP",
// instead of the bare name of std::bad_alloc.

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "support/thread_start.hpp"

namespace vantu::support {

class OutOfMemory : public std::runtime_error {
 public:
  explicit OutOfMemory(const std::string& step) : std::runtime_error("out of memory while " + step) {}
};

// run(), with std::bad_alloc turned into OutOfMemory(step); an inner step that ran out of
// memory keeps its own name. A thread that the system refused to start where nothing
// could go on without it is a ThreadStartFailure, which names the cause.
template <typename Run>
decltype(auto) duringStep(const std::string& step, Run&& run) {
  try {
    return std::forward<Run>(run)();
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(step);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::resource_unavailable_try_again) throw ThreadStartFailure(EAGAIN);
    throw;
  }
}

}  // namespace vantu::support
