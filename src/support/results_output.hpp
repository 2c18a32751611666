#pragma once

// The results of a run on standard output: a stream buffer over the descriptor that keeps
// the reason of the first failed write, so that a run whose results could not be written
// (a full disk, a closed descriptor) ends with a message and exit code 1, never as a
// success.

#include <array>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace vantu::support {

// The results could not be written: "cannot write the results: <reason>".
class ResultsNotWritten : public std::runtime_error {
 public:
  explicit ResultsNotWritten(const std::string& reason);
};

// Bytes buffered and written to a descriptor with write(2). After the first failure
// nothing more is written, every later operation fails, and `failure()` tells why.
class DescriptorStreamBuffer final : public std::streambuf {
 public:
  explicit DescriptorStreamBuffer(int descriptor);
  ~DescriptorStreamBuffer() override;
  DescriptorStreamBuffer(const DescriptorStreamBuffer&) = delete;
  DescriptorStreamBuffer& operator=(const DescriptorStreamBuffer&) = delete;

  // The errno of the first failed write, 0 while every write succeeded.
  int failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  bool drain();
  bool writeAll(const char* bytes, std::size_t count);

  int descriptor_;
  int failure_ = 0;
  std::array<char, 64 * 1024> buffer_;
};

// While it lives, std::cout writes through a DescriptorStreamBuffer over standard output;
// the stream's former buffer is put back at the end. A standard descriptor that the
// process was started without (a closed standard output) is first taken by /dev/null
// opened for reading only, so that no file the run opens can take its number: writing the
// results then fails ("Bad file descriptor") instead of going into that file.
class ResultsOnStandardOutput {
 public:
  ResultsOnStandardOutput();
  ~ResultsOnStandardOutput();
  ResultsOnStandardOutput(const ResultsOnStandardOutput&) = delete;
  ResultsOnStandardOutput& operator=(const ResultsOnStandardOutput&) = delete;

 private:
  DescriptorStreamBuffer buffer_;
  std::streambuf* previous_;
};

// Throws ResultsNotWritten when a write to `out` has failed; the reason is the system's
// when `out` writes through a DescriptorStreamBuffer.
void checkResultsWritten(const std::ostream& out);
// Flushes `out`, then checks it as above.
void flushResults(std::ostream& out);

}  // namespace vantu::support
