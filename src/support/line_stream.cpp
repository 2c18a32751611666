/*
 * Supplies byte chunks from files, standard input, strings and deferred sources, and cuts them
 * into lines. LineReader holds one chunk and a position in it: next() gives one line, while
 * appendLines() and nextLines() take the whole lines left in the chunk in one scan and fall back
 * on next() for a line that crosses chunks. All three advance the same position and line number.
 * The free functions and LineBlocks use the bulk calls where a stream has them and single pulls
 * elsewhere.
 */
#include "support/line_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "support/line_feeds.hpp"

namespace vantu::support {

namespace {

std::string systemReason(int errorNumber) { return std::strerror(errorNumber); }

// Reads up to kChunkSize bytes from `fd` into `chunk`, retrying on EINTR. Returns the
// number of bytes read (0 at the end) or -1 with errno set.
ssize_t readDescriptor(int fd, std::string& chunk) {
  chunk.resize(kChunkSize);
  ssize_t count;
  do {
    count = ::read(fd, chunk.data(), chunk.size());
  } while (count < 0 && errno == EINTR);
  // Leaves only the bytes read, and nothing at the end or on failure. Shrinking allocates nothing,
  // so errno is still that of the read.
  chunk.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return count;
}

// Owns its descriptor, which is open only while fd_ is not negative; ended_ keeps later calls from
// opening the file again after its end or a failure.
class FileBytes final : public ByteSource {
 public:
  explicit FileBytes(std::string path) : path_(std::move(path)) {}
  ~FileBytes() override { closeFile(); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  bool readChunk(std::string& chunk) override {
    if (ended_) return false;
    if (fd_ < 0) openFile();
    ssize_t count = readDescriptor(fd_, chunk);
    if (count < 0) {
      // Saved first, because close() may change errno before the message is built.
      int error = errno;
      closeFile();
      ended_ = true;
      throw InputError("Cannot read file `" + path_ + "`: " + systemReason(error));
    }
    if (count == 0) {
      closeFile();
      ended_ = true;
      return false;
    }
    return true;
  }

  std::string sourceName() const override { return path_; }

 private:
  void openFile() {
    do {
      fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      ended_ = true;
      throw InputError("Cannot open file `" + path_ + "`: " + systemReason(errno));
    }
  }

  void closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string path_;
  int fd_ = -1;
  bool ended_ = false;
};

// Remembers the end itself, since a terminal can give more data after a read that returned 0.
class StdinBytes final : public ByteSource {
 public:
  bool readChunk(std::string& chunk) override {
    if (ended_) return false;
    ssize_t count = readDescriptor(STDIN_FILENO, chunk);
    if (count < 0) {
      ended_ = true;
      throw InputError("Cannot read standard input: " + systemReason(errno));
    }
    ended_ = count == 0;
    return !ended_;
  }
  std::string sourceName() const override { return "-"; }

 private:
  bool ended_ = false;
};

class StringBytes final : public ByteSource {
 public:
  // A chunk size of 0 becomes 1, since empty chunks would never move the position on to the end.
  // Ten bytes at chunk size 4 come as 4, 4 and 2.
  StringBytes(std::string data, std::string name, std::size_t chunkSize)
      : data_(std::move(data)), name_(std::move(name)), chunkSize_(chunkSize > 0 ? chunkSize : 1) {}

  bool readChunk(std::string& chunk) override {
    if (position_ >= data_.size()) return false;
    std::size_t length = std::min(chunkSize_, data_.size() - position_);
    chunk.assign(data_, position_, length);
    position_ += length;
    return true;
  }
  std::string sourceName() const override { return name_; }

 private:
  std::string data_;
  std::string name_;
  std::size_t chunkSize_;
  std::size_t position_ = 0;
};

class LazyBytes final : public ByteSource {
 public:
  LazyBytes(std::function<ByteSourcePtr()> open, std::string name)
      : open_(std::move(open)), name_(std::move(name)) {}

  bool readChunk(std::string& chunk) override {
    if (!inner_) {
      if (!open_) return false;
      // Taken out before the call, so that `open` runs at most once: if it throws or gives
      // nothing, later calls find no function and report the end.
      auto open = std::exchange(open_, nullptr);
      inner_ = open();
      if (!inner_) return false;
    }
    return inner_->readChunk(chunk);
  }
  std::string sourceName() const override { return name_; }

 private:
  std::function<ByteSourcePtr()> open_;
  std::string name_;
  ByteSourcePtr inner_;
};

class PrependedBytes final : public ByteSource {
 public:
  PrependedBytes(std::string first, ByteSourcePtr rest)
      : first_(std::move(first)), rest_(std::move(rest)) {}

  bool readChunk(std::string& chunk) override {
    if (!first_.empty()) {
      chunk = std::move(first_);
      // A moved-from string has unspecified contents; clearing it makes sure that the next call
      // goes on to `rest_`.
      first_.clear();
      return true;
    }
    return rest_->readChunk(chunk);
  }
  std::string sourceName() const override { return rest_->sourceName(); }

 private:
  std::string first_;
  ByteSourcePtr rest_;
};

}  // namespace

ByteSourcePtr openFileBytes(std::string path) { return std::make_unique<FileBytes>(std::move(path)); }

ByteSourcePtr openStdinBytes() { return std::make_unique<StdinBytes>(); }

ByteSourcePtr bytesFromString(std::string data, std::string name, std::size_t chunkSize) {
  return std::make_unique<StringBytes>(std::move(data), std::move(name), chunkSize);
}

ByteSourcePtr lazyByteSource(std::function<ByteSourcePtr()> open, std::string name) {
  return std::make_unique<LazyBytes>(std::move(open), std::move(name));
}

ByteSourcePtr prependChunk(std::string first, ByteSourcePtr rest) {
  return std::make_unique<PrependedBytes>(std::move(first), std::move(rest));
}

void throwLineTooLong(std::uint64_t lineNumber, const std::string& sourceName) {
  throw InputError("Line " + std::to_string(lineNumber) + " of `" + sourceName + "` is longer than " +
                   std::string(kMaxLineLengthText));
}

LineReader::LineReader(ByteSourcePtr bytes, std::size_t maxLineLength)
    : bytes_(std::move(bytes)), maxLineLength_(maxLineLength) {}

// Checked before each append, so spanning_ never exceeds the limit and the subtraction cannot
// wrap. With a limit of 10 and 7 bytes gathered, 3 more fit and 4 raise the error.
void LineReader::gather(const char* bytes, std::size_t count) {
  if (count > maxLineLength_ - spanning_.size()) throwLineTooLong(lineNumber_, sourceName_);
  spanning_.append(bytes, count);
}

bool LineReader::refill() {
  if (ended_) return false;
  position_ = 0;
  // The name is kept for the message of an overlong line: the source goes at the end.
  if (sourceName_.empty()) sourceName_ = bytes_->sourceName();
  if (!bytes_->readChunk(chunk_)) {
    // With an empty chunk, each later pull comes back to refill() and stops at ended_, without
    // touching the released source.
    chunk_.clear();
    ended_ = true;
    bytes_.reset();  // release the file or connection as soon as the data ends
    return false;
  }
  return true;
}

// The chunks "ab\ncd" and "ef\n" give "ab" as a view into the chunk, then "cdef" gathered in
// spanning_, then nothing.
std::optional<std::string_view> LineReader::next() {
  spanning_.clear();
  ++lineNumber_;
  bool spans = false;
  for (;;) {
    if (position_ >= chunk_.size() && !refill()) {
      // Text gathered without a LINE FEED is the last line; the following call clears it and
      // reports the end.
      if (spanning_.empty()) return std::nullopt;
      return std::string_view(spanning_);
    }
    const char* start = chunk_.data() + position_;
    const std::size_t available = chunk_.size() - position_;
    const void* found = std::memchr(start, '\n', available);
    if (found != nullptr) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
      position_ += length + 1;
      if (!spans) {
        if (length > maxLineLength_) throwLineTooLong(lineNumber_, sourceName_);
        return std::string_view(start, length);
      }
      gather(start, length);
      return std::string_view(spanning_);
    }
    gather(start, available);
    spans = true;
    position_ = chunk_.size();
  }
}

namespace {

// The end is noted before the LINE FEED goes in, so it is that byte's offset: "ab" and "cd" put
// into an empty text give ends 2 and 5.
void appendLine(std::string& text, std::vector<std::size_t>& ends, std::string_view line) {
  text.append(line);
  ends.push_back(text.size());
  text.push_back('\n');
}

}  // namespace

// Each pass notes the ends of the whole lines first, then copies them with their LINE FEEDs in one
// append. Lines already in `text` and `ends` count towards the limits.
bool LineReader::appendLines(std::string& text, std::vector<std::size_t>& ends, std::size_t maxLines,
                             std::size_t maxBytes) {
  while (ends.size() < maxLines && text.size() < maxBytes) {
    // Taken anew in every pass, since next() below may have replaced the chunk.
    const char* const begin = chunk_.data() + position_;
    const char* const chunkEnd = chunk_.data() + chunk_.size();
    const std::size_t base = text.size();
    const std::size_t linesBefore = ends.size();
    const char* taken = begin;  // the end of the whole lines taken from the chunk
    bool tooLong = false;
    try {
      forEachLineFeed(begin, static_cast<std::size_t>(chunkEnd - begin), [&](std::size_t offset) {
        const char* const lineFeed = begin + offset;
        tooLong = static_cast<std::size_t>(lineFeed - taken) > maxLineLength_;
        if (tooLong) return false;
        // Copying keeps the spacing, so offsets only shift by base: with 3 bytes already in the
        // text, "x\nyz\n" gives ends 4 and 7.
        ends.push_back(base + offset);
        taken = lineFeed + 1;
        // Checked after a line is taken, so the line that reaches the byte limit may go past it.
        return ends.size() < maxLines && base + static_cast<std::size_t>(taken - begin) < maxBytes;
      });
      text.append(begin, taken);
    } catch (...) {
      // No memory for the lines of the chunk: none of them is kept, so that every end
      // kept is in the text.
      ends.resize(linesBefore);
      throw;
    }
    // Moved only after the copy succeeded, so that after a failed one the same lines can be read
    // again.
    position_ += static_cast<std::size_t>(taken - begin);
    lineNumber_ += ends.size() - linesBefore;
    // The lines before the one too long are kept, the failure comes after them.
    if (tooLong) throwLineTooLong(lineNumber_ + 1, sourceName_);
    if (taken != begin) continue;
    // No whole line left in the chunk: the next one spans chunks, or ends the data.
    const std::optional<std::string_view> line = next();
    if (!line) return false;
    appendLine(text, ends, *line);
  }
  return true;
}

void LineReader::nextLines(std::vector<std::string_view>& lines, std::size_t maxLines) {
  lines.clear();
  const char* const begin = chunk_.data() + position_;
  const char* lineStart = begin;
  if (position_ < chunk_.size()) {
    forEachLineFeed(begin, chunk_.size() - position_, [&](std::size_t offset) {
      const char* const lineFeed = begin + offset;
      // An overlong line is left to next(), which names it.
      if (static_cast<std::size_t>(lineFeed - lineStart) > maxLineLength_) return false;
      // The views point into the chunk, which therefore is not refilled once one is taken: a call
      // may give fewer than `maxLines` lines although more follow.
      lines.emplace_back(lineStart, static_cast<std::size_t>(lineFeed - lineStart));
      lineStart = lineFeed + 1;
      return lines.size() < maxLines;
    });
  }
  if (!lines.empty()) {
    position_ += static_cast<std::size_t>(lineStart - begin);
    lineNumber_ += lines.size();
    return;
  }
  // No whole line left in the chunk: the next one spans chunks, is overlong, or ends the data.
  if (const std::optional<std::string_view> line = next()) lines.push_back(*line);
}

// The stream is referred to, not owned, and must outlive this object. Only a bulk stream needs
// room for a block, as others put at most one line in lines_.
LineBlocks::LineBlocks(LineStream& stream, std::size_t maxBlock)
    : stream_(stream), bulk_(dynamic_cast<BulkLineStream*>(&stream)), maxBlock_(maxBlock) {
  if (bulk_ != nullptr) lines_.reserve(maxBlock_);
}

namespace {

// One line only: a plain stream's view is valid just until its next pull, so two could not be kept
// together.
void nextLineOf(LineStream& stream, std::vector<std::string_view>& lines) {
  lines.clear();
  if (const std::optional<std::string_view> line = stream.next()) lines.push_back(*line);
}

}  // namespace

void nextLines(LineStream& stream, std::vector<std::string_view>& lines, std::size_t maxLines) {
  if (auto* bulk = dynamic_cast<BulkLineStream*>(&stream)) {
    bulk->nextLines(lines, maxLines);
  } else {
    nextLineOf(stream, lines);
  }
}

bool LineBlocks::refill(std::size_t wanted) {
  position_ = 0;
  if (bulk_ != nullptr) {
    // With maxBlock_ 64, a `wanted` of 10 takes at most 10 lines and SIZE_MAX at most 64; 0 counts
    // as 1, the least that nextLines accepts.
    bulk_->nextLines(lines_, std::min(maxBlock_, std::max<std::size_t>(wanted, 1)));
  } else {
    nextLineOf(stream_, lines_);
  }
  return !lines_.empty();
}

bool appendLines(LineStream& stream, std::string& text, std::vector<std::size_t>& ends, std::size_t maxLines,
                 std::size_t maxBytes) {
  if (auto* bulk = dynamic_cast<BulkLineStream*>(&stream)) return bulk->appendLines(text, ends, maxLines, maxBytes);
  // Each line is copied before the next pull ends its view.
  while (ends.size() < maxLines && text.size() < maxBytes) {
    const std::optional<std::string_view> line = stream.next();
    if (!line) return false;
    appendLine(text, ends, *line);
  }
  return true;
}

}  // namespace vantu::support
