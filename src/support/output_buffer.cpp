#include "support/output_buffer.hpp"

#include <stdexcept>

namespace vantu::support {

OutputBuffer::OutputBuffer(std::ostream& out, std::size_t capacity) : out_(out), capacity_(capacity) {
  buffer_.reserve(capacity_ + capacity_ / 4);
}

OutputBuffer::~OutputBuffer() {
  // Nothing can be reported from here: a failure shows in the stream's state.
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
}

void OutputBuffer::write() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
  if (!out_) throw std::runtime_error("Cannot write to standard output");
}

void OutputBuffer::flush() {
  write();
  out_.flush();
  if (!out_) throw std::runtime_error("Cannot write to standard output");
}

}  // namespace vantu::support
