#include "support/output_buffer.hpp"

#include "support/results_output.hpp"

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
  checkResultsWritten(out_);
}

void OutputBuffer::writeThrough(std::string_view text) {
  write();
  if (text.empty()) return;  // an empty text may have no bytes to point at
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  checkResultsWritten(out_);
}

void OutputBuffer::flush() {
  write();
  flushResults(out_);
}

}  // namespace vantu::support
