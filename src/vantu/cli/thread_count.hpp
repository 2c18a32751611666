#pragma once

// The number of threads the stages of a run work on, decided once for the run.

#include <optional>
#include <string_view>

namespace vantu {

// The environment variable through which the tests set the count.
inline constexpr char threadCountVariable[] = "VANTU_THREADS";
// The most threads that the variable may ask for.
inline constexpr unsigned mostThreads = 1024;

// The count of the run: the value of VANTU_THREADS when it is set, else the number of
// CPUs this process may run on (support::cpusOfThisProcess). A value that is no
// whole number from 1 to mostThreads is an error (std::runtime_error).
unsigned runThreadCount();

// The count that VANTU_THREADS of this text gives (nothing when the variable is not
// set), or the same error.
std::optional<unsigned> threadCountOfVariable(const char* value);

}  // namespace vantu
