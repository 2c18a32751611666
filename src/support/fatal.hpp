#pragma once

// Program faults: a case the code believes cannot happen. Never used for bad input,
// which has its own exceptions and messages.

#include <stdexcept>
#include <string>
#include <string_view>

namespace vantu::support {

[[noreturn]] inline void fatal(std::string_view what) {
  throw std::logic_error("internal error: " + std::string(what));
}

}  // namespace vantu::support
