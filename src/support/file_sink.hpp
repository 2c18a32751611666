#pragma once

// Writing a file as raw bytes through a buffer.

#include <stdexcept>
#include <string>
#include <string_view>

namespace vantu::support {

// A failure while creating or writing a file. The message names the file and the reason.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file created (or emptied) when the sink is made, written as raw bytes: no newline
// translation, no byte-order mark. `close` writes what is left in the buffer and closes
// the file; every failure raises OutputError. A sink destroyed without `close` (on the way
// out of an error) closes its file without a word.
class FileSink {
 public:
  explicit FileSink(std::string path);
  // The sink of a file already opened for writing as `fd`, which it closes.
  FileSink(std::string path, int fd);
  ~FileSink();
  FileSink(FileSink&& other) noexcept;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void write(std::string_view bytes);
  void close();

 private:
  void flush();
  [[noreturn]] void fail(const char* what, int error);

  std::string path_;
  std::string buffer_;
  int fd_ = -1;
};

}  // namespace vantu::support
