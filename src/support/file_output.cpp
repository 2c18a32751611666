/*
 * Writes bytes to a descriptor in a loop of `write` calls and reports failure as an errno value
 * instead of an exception.
 */
#include "support/file_output.hpp"

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace vantu::support {

int writeAll(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int writeAllAndClose(int fd, std::string_view bytes) {
  if (const int error = writeAll(fd, bytes); error != 0) {
    ::close(fd);
    // The saved value is returned because `close` may have changed errno.
    return error;
  }
  return ::close(fd) != 0 ? errno : 0;
}

}  // namespace vantu::support
