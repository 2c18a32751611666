#pragma once

// Bytes and lines: the sources of byte chunks (files, standard input, memory) and the
// splitting of a byte source into a pull stream of lines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/stream.hpp"

namespace vantu::support {

// A failure while opening or reading an input (a file, standard input, a decoder, a
// download). The message names the input and the reason.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The usual size of one chunk read from a file or standard input.
inline constexpr std::size_t kChunkSize = 256 * 1024;

// The longest line any reader takes, in bytes, and its text in messages.
inline constexpr std::size_t kMaxLineLength = std::size_t{256} * 1024 * 1024;
inline constexpr std::string_view kMaxLineLengthText = "256 MiB";

// The error of a line longer than the longest one taken: "Line N of `NAME` is longer
// than 256 MiB".
[[noreturn]] void throwLineTooLong(std::uint64_t lineNumber, const std::string& sourceName);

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

// A stream of lines. A line is a view valid until the next pull (Stream); where the
// lines come straight from a chunk buffer, no line costs an allocation.
using LineStream = Stream<std::string_view>;
using LineStreamPtr = StreamPtr<std::string_view>;

// A line stream that can also hand out many lines at once. The lines are those that
// `next()` would give, one after another.
// - `appendLines` (for the readers of batches) appends the next lines to `text`, each
//   followed by a LINE FEED, and the end of each (where its LINE FEED stands) to `ends`,
//   until `ends` holds `maxLines` entries or `text` at least `maxBytes` bytes; it returns
//   false when the stream ended before.
// - `nextLines` replaces `lines` by the next lines as views, at least one and at most
//   `maxLines` (at least 1) of them, or empties it at the end of the stream. The views stay
//   valid until the next call of any member. They lie in order in one buffer, one byte
//   (their LINE FEED) between each and the next, so that the text from the first to the
//   end of the last is the lines joined by LINE FEEDs.
class BulkLineStream : public LineStream {
 public:
  virtual bool appendLines(std::string& text, std::vector<std::size_t>& ends, std::size_t maxLines,
                           std::size_t maxBytes) = 0;
  virtual void nextLines(std::vector<std::string_view>& lines, std::size_t maxLines) = 0;
};

// Appends the next lines of any line stream as BulkLineStream::appendLines does: in bulk
// when the stream can, else pulled one by one.
bool appendLines(LineStream& stream, std::string& text, std::vector<std::size_t>& ends, std::size_t maxLines,
                 std::size_t maxBytes);

// The next lines of any line stream as BulkLineStream::nextLines gives them: in bulk when
// the stream can, else the one line next() gives.
void nextLines(LineStream& stream, std::vector<std::string_view>& lines, std::size_t maxLines);

// The lines of a line stream pulled a block at a time, in bulk (nextLines) when the
// stream can, else one by one. A line handed out stays valid until the next pull.
class LineBlocks {
 public:
  // `maxBlock` (at least 1): the most lines taken from the stream at once.
  LineBlocks(LineStream& stream, std::size_t maxBlock);

  // The next line, nothing at the end. When the block is used up, the next one takes
  // no more than `wanted` lines from the stream (the one handed out included), so that a
  // caller who knows how many lines it will pull leaves the rest in the stream.
  std::optional<std::string_view> next(std::size_t wanted = SIZE_MAX) {
    if (position_ == lines_.size() && !refill(wanted)) return std::nullopt;
    return lines_[position_++];
  }

 private:
  bool refill(std::size_t wanted);

  LineStream& stream_;
  BulkLineStream* const bulk_;
  const std::size_t maxBlock_;
  std::vector<std::string_view> lines_;
  std::size_t position_ = 0;
};

// Splits a byte stream into lines at every LINE FEED. The LINE FEED is dropped, a
// CARRIAGE RETURN stays in the line, empty lines in between are empty texts, and text
// after the last LINE FEED is a last line only when it is not empty. Lines are raw bytes:
// a LINE FEED never occurs inside a UTF-8 sequence, so a caller may decode each line on
// its own (support::sanitizeUtf8) with the same result as decoding the whole stream. A
// line within one chunk is a view into the chunk; only a line that spans chunks is
// gathered, in a buffer that is kept from line to line. A line longer than
// `maxLineLength` bytes (kMaxLineLength unless a test says otherwise) raises InputError
// "Line N of `NAME` is longer than 256 MiB", so that data without line feeds cannot take
// all the memory there is.
class LineReader final : public BulkLineStream {
 public:
  explicit LineReader(ByteSourcePtr bytes, std::size_t maxLineLength = kMaxLineLength);
  std::optional<std::string_view> next() override;
  // The lines that lie whole in the chunk are copied at once.
  bool appendLines(std::string& text, std::vector<std::size_t>& ends, std::size_t maxLines,
                   std::size_t maxBytes) override;
  // The lines that lie whole in the chunk, as views into it; else the one line next() gives.
  void nextLines(std::vector<std::string_view>& lines, std::size_t maxLines) override;

 private:
  bool refill();
  void gather(const char* bytes, std::size_t count);

  ByteSourcePtr bytes_;
  std::string sourceName_;
  std::string chunk_;
  std::size_t position_ = 0;
  std::string spanning_;  // the line that spans chunks, gathered
  std::uint64_t lineNumber_ = 0;  // of the line being read
  std::size_t maxLineLength_;
  bool ended_ = false;
};

}  // namespace vantu::support
