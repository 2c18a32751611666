#include "support/read_ahead.hpp"

#include "support/thread_start.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantu::support {

namespace {

class ReadAheadBytes final : public ByteSource {
 public:
  explicit ReadAheadBytes(ByteSourcePtr source) : name_(source->sourceName()), source_(std::move(source)) {}

  ~ReadAheadBytes() override {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    // The reader sees the flag at its next chunk at the latest.
    if (reader_.joinable()) reader_.join();
  }
  ReadAheadBytes(const ReadAheadBytes&) = delete;
  ReadAheadBytes& operator=(const ReadAheadBytes&) = delete;

  bool readChunk(std::string& chunk) override {
    if (!started_) {
      started_ = true;
      readsHere_ = !tryStartThread(reader_, [this] { readAll(); });
    }
    if (readsHere_) return readHere(chunk);
    std::unique_lock lock(mutex_);
    // The buffer handed out last time is free again.
    if (chunk.capacity() > 0) free_.push_back(std::move(chunk));
    changed_.notify_all();
    changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
    if (ready_.empty()) {
      chunk.clear();
      if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
      return false;
    }
    chunk = std::move(ready_.front());
    ready_.pop_front();
    changed_.notify_all();
    return true;
  }

  std::string sourceName() const override { return name_; }

 private:
  // Where the system started no reader thread: the chunk read by the reading side, with
  // the same failure and the same release of the source.
  bool readHere(std::string& chunk) {
    try {
      if (source_ && source_->readChunk(chunk)) return true;
    } catch (...) {
      source_.reset();
      chunk.clear();
      throw;
    }
    source_.reset();
    chunk.clear();
    return false;
  }

  // The reader thread: reads chunks while fewer than kReadAheadChunks are held.
  void readAll() {
    try {
      while (true) {
        std::string buffer;
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [this] { return stopping_ || ready_.size() + reading_ < kReadAheadChunks; });
          if (stopping_) break;
          if (!free_.empty()) {
            buffer = std::move(free_.back());
            free_.pop_back();
          }
          ++reading_;
        }
        const bool read = source_->readChunk(buffer);
        const std::lock_guard lock(mutex_);
        --reading_;
        if (!read) break;
        ready_.push_back(std::move(buffer));
        changed_.notify_all();
      }
    } catch (...) {
      const std::lock_guard lock(mutex_);
      reading_ = 0;
      failure_ = std::current_exception();
    }
    source_.reset();  // the file or decoder is released as soon as the data ends
    const std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }

  const std::string name_;
  ByteSourcePtr source_;  // used by the reader thread alone once it runs; nothing once released
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> ready_;   // chunks read, in order
  std::vector<std::string> free_;   // buffers given back
  std::size_t reading_ = 0;        // chunks being read: 0 or 1
  std::exception_ptr failure_;
  bool finished_ = false;
  bool stopping_ = false;
  bool started_ = false;    // used by the reading side alone
  bool readsHere_ = false;  // no reader thread: the reading side reads
  std::thread reader_;
};

}  // namespace

ByteSourcePtr readAhead(ByteSourcePtr source) { return std::make_unique<ReadAheadBytes>(std::move(source)); }

}  // namespace vantu::support
