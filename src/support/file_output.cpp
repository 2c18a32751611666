#include "support/file_output.hpp"

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace vantu::support {

int writeAllAndClose(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    written += static_cast<std::size_t>(n);
  }
  return ::close(fd) != 0 ? errno : 0;
}

}  // namespace vantu::support
