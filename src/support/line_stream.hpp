#pragma once

// Pull streams of bytes and lines. A stage hands out data only when asked, owns what it
// opened (file, decoder, connection) and releases it in its destructor, so an early stop
// or an exception frees everything on the way out.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantu::support {

// A failure while opening or reading an input (a file, standard input, a decoder, a
// download). The message names the input and the reason.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The usual size of one chunk read from a file or standard input.
inline constexpr std::size_t kChunkSize = 256 * 1024;

// A source of byte chunks. `readChunk` replaces the contents of `chunk` with the next
// non-empty chunk and returns true, or returns false at the end of the data (and keeps
// returning false). Chunk boundaries carry no meaning.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual bool readChunk(std::string& chunk) = 0;
  // The name of the input for error messages (a path, "-", an address with any
  // credentials masked).
  virtual std::string sourceName() const = 0;
};
using ByteSourcePtr = std::unique_ptr<ByteSource>;

// The bytes of a file, opened at the first `readChunk` and closed at its end.
ByteSourcePtr openFileBytes(std::string path);

// The process's standard input, read raw from descriptor 0 at the first `readChunk`;
// it is never closed. Several such sources share the one standard input: each chunk goes
// to the source that asks first.
ByteSourcePtr openStdinBytes();

// Fixed bytes, handed out in chunks of at most `chunkSize` (for in-memory data and tests).
ByteSourcePtr bytesFromString(std::string data, std::string name = "<memory>",
                              std::size_t chunkSize = kChunkSize);

// A source built by `open` at the first `readChunk`; nothing happens before.
ByteSourcePtr lazyByteSource(std::function<ByteSourcePtr()> open, std::string name);

// `first` (when not empty) handed out before the chunks of `rest`: a chunk given back
// to its source, unconsumed.
ByteSourcePtr prependChunk(std::string first, ByteSourcePtr rest);

// A source of lines.
class LineStream {
 public:
  virtual ~LineStream() = default;
  // The next line, or nothing at the end (and nothing ever after).
  virtual std::optional<std::string> nextLine() = 0;
};
using LineStreamPtr = std::unique_ptr<LineStream>;

// Splits a byte stream into lines at every LINE FEED. The LINE FEED is dropped, a
// CARRIAGE RETURN stays in the line, empty lines in between are empty texts, and text
// after the last LINE FEED is a last line only when it is not empty. Lines are raw bytes:
// a LINE FEED never occurs inside a UTF-8 sequence, so a caller may decode each line on
// its own (support::sanitizeUtf8) with the same result as decoding the whole stream.
class LineReader final : public LineStream {
 public:
  explicit LineReader(ByteSourcePtr bytes);
  std::optional<std::string> nextLine() override;
  // The same line as a view, valid until the next call; false at the end. No copy is
  // made unless the line runs over a chunk boundary.
  bool nextLineView(std::string_view& line);
  // The next line into `line` (its old contents replaced, its capacity reused, so a loop
  // over the lines allocates nothing once the longest line fits); false at the end.
  bool nextLineInto(std::string& line);

 private:
  bool refill();

  ByteSourcePtr bytes_;
  std::string chunk_;
  std::string pieces_;  // a line that runs over chunk boundaries, gathered
  std::size_t position_ = 0;
  bool ended_ = false;
};

// A line stream over a fixed list of lines (for in-memory data and tests).
LineStreamPtr linesFromVector(std::vector<std::string> lines);

}  // namespace vantu::support
