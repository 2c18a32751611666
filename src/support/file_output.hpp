#pragma once

#include <string_view>

namespace vantu::support {

// Writes all of `bytes` to the open descriptor `fd`, retrying after interruptions and short
// writes. Returns 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes);

// Writes all of `bytes` to the open descriptor `fd` as writeAll does, then closes it. Returns 0, or the errno of the write or close that failed; the
// descriptor is closed either way.
int writeAllAndClose(int fd, std::string_view bytes);

}  // namespace vantu::support
