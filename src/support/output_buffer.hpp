#pragma once

// Text written to an output stream in large chunks, for reports of one row per item.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace vantu::support {

// Rows are appended to text() and go out whenever the buffer is full and at flush().
// What is still buffered when the object goes, also because of an exception, is written
// then, so that rows already made stay written when a later row fails.
class OutputBuffer {
 public:
  static constexpr std::size_t kDefaultCapacity = 64 * 1024;

  explicit OutputBuffer(std::ostream& out, std::size_t capacity = kDefaultCapacity);
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // The text not written yet; append to it.
  std::string& text() { return buffer_; }
  // Writes the text out when the buffer is full.
  void rowDone() {
    if (buffer_.size() >= capacity_) write();
  }
  // Writes the text not written yet, then `text` straight from where it lies, without
  // copying it into the buffer (for a large text made elsewhere). A failure to write
  // raises ResultsNotWritten.
  void writeThrough(std::string_view text);
  // Writes the text out and flushes the stream. A failure to write raises
  // ResultsNotWritten (support/results_output).
  void flush();

 private:
  void write();

  std::ostream& out_;
  std::size_t capacity_;
  std::string buffer_;
};

}  // namespace vantu::support
