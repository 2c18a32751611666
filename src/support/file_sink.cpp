/*
 * Gathers small writes in a buffer and hands them to `writeAll` when the next piece would take it
 * past kChunkSize. Of the public calls, `close` alone guarantees that the last bytes are written;
 * the destructor drops what is still buffered.
 */
#include "support/file_sink.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "support/file_output.hpp"
#include "support/line_stream.hpp"

namespace vantu::support {

FileSink::FileSink(std::string path) : FileSink(std::move(path), -1) {
  do {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) fail("create", errno);
}

FileSink::FileSink(std::string path, int fd) : path_(std::move(path)), fd_(fd) { buffer_.reserve(kChunkSize); }

FileSink::FileSink(FileSink&& other) noexcept
    : path_(std::move(other.path_)), buffer_(std::move(other.buffer_)), fd_(std::exchange(other.fd_, -1)) {}

FileSink::~FileSink() {
  if (fd_ >= 0) ::close(fd_);
}

void FileSink::write(std::string_view bytes) {
  // A piece longer than kChunkSize is not split but held whole until the next flush.
  if (buffer_.size() + bytes.size() > kChunkSize) flush();
  buffer_ += bytes;
}

void FileSink::flush() {
  if (const int error = writeAll(fd_, buffer_); error != 0) fail("write", error);
  buffer_.clear();
}

void FileSink::close() {
  flush();
  // `fd_` is cleared before closing, so the destructor cannot close the same number again if
  // `close` fails.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) fail("write", errno);
}

void FileSink::fail(const char* what, int error) {
  throw OutputError(std::string("Cannot ") + what + " file `" + path_ + "`: " + std::strerror(error));
}

}  // namespace vantu::support
