/*
 * Buffers bytes and writes them to a descriptor, remembering why the first write failed. Writes,
 * overflows and flushes end in `drain()` or `writeAll()`, where a stored failure makes later calls
 * fail at once. `checkResultsWritten()` turns a failed stream into an exception that carries the
 * stored reason.
 */
#include "support/results_output.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace vantu::support {

ResultsNotWritten::ResultsNotWritten(const std::string& reason)
    : std::runtime_error("cannot write the results: " + reason) {}

DescriptorStreamBuffer::DescriptorStreamBuffer(int descriptor) : descriptor_(descriptor) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorStreamBuffer::~DescriptorStreamBuffer() { drain(); }

bool DescriptorStreamBuffer::writeAll(const char* bytes, std::size_t count) {
  if (failure_ != 0) return false;
  while (count > 0) {
    const ssize_t written = ::write(descriptor_, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno and could repeat forever, so it is recorded as EIO.
    if (written <= 0) {
      failure_ = written < 0 ? errno : EIO;
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool DescriptorStreamBuffer::drain() {
  const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // Emptied even after a failed write: the bytes are dropped, and `failure_` keeps the loss known.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return written;
}

DescriptorStreamBuffer::int_type DescriptorStreamBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorStreamBuffer::xsputn(const char* bytes, std::streamsize count) {
  const auto size = static_cast<std::size_t>(count);
  // Pending bytes go out first to keep the order: with 40 bytes free, 100 new ones drain the
  // buffer, then are copied whole. A block of 65536 skips the drain only when the buffer is empty,
  // so its direct write overtakes nothing.
  if (size > static_cast<std::size_t>(epptr() - pptr()) && !drain()) return 0;
  if (size >= buffer_.size()) return writeAll(bytes, size) ? count : 0;  // too large to buffer
  std::memcpy(pptr(), bytes, size);
  pbump(static_cast<int>(size));
  return count;
}

int DescriptorStreamBuffer::sync() { return drain() ? 0 : -1; }

namespace {

// Opens /dev/null, read-only, in the place of every closed standard descriptor (the lowest
// free number is taken, so they are filled in order); returns STDOUT_FILENO.
int standardOutputReserved() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDONLY);
  }
  return STDOUT_FILENO;
}

}  // namespace

ResultsOnStandardOutput::ResultsOnStandardOutput()
    : buffer_(standardOutputReserved()), previous_(std::cout.rdbuf(&buffer_)) {}

ResultsOnStandardOutput::~ResultsOnStandardOutput() {
  // Flushed while the buffer is still attached. The `rdbuf` call after it also clears the stream's
  // error state, so a failure has to be checked for before this object goes.
  std::cout.flush();
  std::cout.rdbuf(previous_);
}

void checkResultsWritten(const std::ostream& out) {
  if (out) return;
  const auto* descriptorBuffer = dynamic_cast<const DescriptorStreamBuffer*>(out.rdbuf());
  const int failure = descriptorBuffer != nullptr ? descriptorBuffer->failure() : 0;
  throw ResultsNotWritten(failure != 0 ? std::strerror(failure) : "the output stream failed");
}

void flushResults(std::ostream& out) {
  out.flush();
  checkResultsWritten(out);
}

}  // namespace vantu::support
