#pragma once

// Exhausted memory reported as the step that needed it: "out of memory while STEP",
// instead of the bare name of std::bad_alloc.

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace vantu::support {

class OutOfMemory : public std::runtime_error {
 public:
  explicit OutOfMemory(const std::string& step) : std::runtime_error("out of memory while " + step) {}
};

// run(), with std::bad_alloc turned into OutOfMemory(step). An inner step that ran out
// of memory keeps its own name.
template <typename Run>
decltype(auto) duringStep(const std::string& step, Run&& run) {
  try {
    return std::forward<Run>(run)();
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(step);
  }
}

}  // namespace vantu::support
