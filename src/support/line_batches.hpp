#pragma once

// The lines of a line stream read in batches, on the calling thread or on a thread of
// their own that stays a few batches ahead, so that reading and splitting the lines of
// each source overlaps with the work on the batches read before.

#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/line_stream.hpp"

namespace vantu::support {

// Lines of a stream, in order, kept side by side in the batch's text, each followed by a
// LINE FEED. A batch whose stream ended or failed after its lines is the last.
class LineBatch {
 public:
  bool ended = false;          // the stream ended after these lines
  std::exception_ptr failure;  // reading failed after these lines

  bool isLast() const { return ended || failure != nullptr; }
  std::size_t size() const { return ends_.size(); }
  std::string_view line(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends_[i - 1] + 1;
    return std::string_view(text_).substr(start, ends_[i] - start);
  }
  // The memory that the batch holds.
  std::size_t memorySize() const { return text_.capacity() + ends_.capacity() * sizeof(std::size_t); }

  // Reads lines until the batch holds `maxLines` of them, or at least `maxBytes` bytes of
  // them, or the stream ends or fails; the memory of the lines read before is used again.
  void read(LineStream& stream, std::size_t maxLines, std::size_t maxBytes = SIZE_MAX);

 private:
  std::string text_;
  std::vector<std::size_t> ends_;  // where each line ends in the text (its LINE FEED)
};

// The batches of a line stream read on a thread of their own from the reader's making on,
// a few batches (and at most about kBytesAhead) ahead of the consumer. The batches are
// cut either at `maxLines` lines or `maxBytes` bytes, whichever comes first, or, for a
// reader made to follow another, at the number of lines that `follow(count)` asks for,
// one count per batch, so that its batches hold the same positions as the other's. The
// stream is used by that thread alone and released after the last batch; destroying the
// reader stops the thread. Where the system starts no thread, each batch is read by the
// take() that asks for it: the same batches, the same failure.
class LineBatchReader {
 public:
  static constexpr std::size_t kBatchesAhead = 4;
  static constexpr std::size_t kBytesAhead = 4 << 20;

  // The leading reader; with a follower, it tells the follower the count of each batch as
  // soon as the batch is read: its lines, and one more after the last batch (whether the
  // follower's stream ends there too).
  LineBatchReader(LineStreamPtr stream, std::size_t maxLines, std::size_t maxBytes,
                  LineBatchReader* follower = nullptr);
  // A following reader: each batch waits for its count.
  explicit LineBatchReader(LineStreamPtr stream);
  ~LineBatchReader();
  LineBatchReader(const LineBatchReader&) = delete;
  LineBatchReader& operator=(const LineBatchReader&) = delete;

  // The count of lines of the next batch of a following reader.
  void follow(std::size_t count);
  // The next batch, nothing after the last one; raises the failure of a reading that
  // could not go on (no memory for a batch). A batch given back is used again.
  std::unique_ptr<LineBatch> take();
  void giveBack(std::unique_ptr<LineBatch> batch);

 private:
  void startReading();
  void readAll();
  void readBatches();
  bool mayReadAhead() const;
  std::unique_ptr<LineBatch> readHere();
  std::unique_ptr<LineBatch> readNext(std::unique_lock<std::mutex>& lock);
  void endReading(std::exception_ptr failure);

  LineStreamPtr stream_;
  LineBatchReader* const follower_ = nullptr;  // outlives this reader's thread
  const bool following_;
  const std::size_t maxLines_;
  const std::size_t maxBytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::size_t> counts_;  // of a following reader's next batches
  std::deque<std::unique_ptr<LineBatch>> ready_;
  std::size_t readyBytes_ = 0;
  std::vector<std::unique_ptr<LineBatch>> free_;
  bool finished_ = false;  // the last batch is read, or the reading failed
  std::exception_ptr failure_;  // that ended the reading without a last batch
  bool stopping_ = false;
  bool readsHere_ = false;  // no reader thread: take() reads
  std::thread reader_;
};

// The lines of the stream read `linesPerBatch` at a time on a thread of their own
// (LineBatchReader), a few batches ahead, and handed out one by one: the same lines, then
// the same end or the same failure (raised at the position where reading failed, and
// again at every later pull). A line stays valid until the next pull.
LineStreamPtr readLinesAhead(LineStreamPtr stream, std::size_t linesPerBatch);

}  // namespace vantu::support
