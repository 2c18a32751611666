#pragma once

// Exhausted memory reported as the step that needed it: "out of memory while STEP",
// instead of the bare name of std::bad_alloc (or of the error of a thread that could not
// start for want of memory for its stack).

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace vantu::support {

class OutOfMemory : public std::runtime_error {
 public:
  explicit OutOfMemory(const std::string& step) : std::runtime_error("out of memory while " + step) {}
};

// run(), with std::bad_alloc, and a thread that could not start for want of resources,
// turned into OutOfMemory(step). An inner step that ran out of memory keeps its own name.
template <typename Run>
decltype(auto) duringStep(const std::string& step, Run&& run) {
  try {
    return std::forward<Run>(run)();
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(step);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::resource_unavailable_try_again) throw OutOfMemory(step);
    throw;
  }
}

}  // namespace vantu::support
