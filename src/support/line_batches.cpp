#include "support/line_batches.hpp"

#include <utility>

#include "support/thread_start.hpp"

namespace vantu::support {

void LineBatch::read(LineStream& stream, std::size_t maxLines, std::size_t maxBytes) {
  text_.clear();
  ends_.clear();
  ended = false;
  failure = nullptr;
  try {
    ended = !appendLines(stream, text_, ends_, maxLines, maxBytes);
  } catch (...) {
    failure = std::current_exception();
  }
}

LineBatchReader::LineBatchReader(LineStreamPtr stream, std::size_t maxLines, std::size_t maxBytes,
                                 LineBatchReader* follower)
    : stream_(std::move(stream)), follower_(follower), following_(false), maxLines_(maxLines), maxBytes_(maxBytes) {
  startReading();
}

LineBatchReader::LineBatchReader(LineStreamPtr stream)
    : stream_(std::move(stream)), following_(true), maxLines_(0), maxBytes_(SIZE_MAX) {
  startReading();
}

void LineBatchReader::startReading() { readsHere_ = !tryStartThread(reader_, [this] { readAll(); }); }

LineBatchReader::~LineBatchReader() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
}

void LineBatchReader::follow(std::size_t count) {
  {
    const std::lock_guard lock(mutex_);
    counts_.push_back(count);
  }
  changed_.notify_all();
}

std::unique_ptr<LineBatch> LineBatchReader::take() {
  if (readsHere_) return readHere();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
  if (ready_.empty()) {
    if (failure_) std::rethrow_exception(failure_);
    return nullptr;
  }
  std::unique_ptr<LineBatch> batch = std::move(ready_.front());
  ready_.pop_front();
  readyBytes_ -= batch->memorySize();
  changed_.notify_all();
  return batch;
}

void LineBatchReader::giveBack(std::unique_ptr<LineBatch> batch) {
  const std::lock_guard lock(mutex_);
  free_.push_back(std::move(batch));
}

// Where the system started no reader thread: the next batch read now, as the thread
// would have read it.
std::unique_ptr<LineBatch> LineBatchReader::readHere() {
  std::unique_lock lock(mutex_);
  if (finished_) {
    if (failure_) std::rethrow_exception(failure_);
    return nullptr;
  }
  // The leading reader tells the count of its batch as soon as it has read it.
  changed_.wait(lock, [this] { return !following_ || !counts_.empty(); });
  try {
    std::unique_ptr<LineBatch> batch = readNext(lock);
    if (batch->isLast()) endReading(nullptr);
    return batch;
  } catch (...) {
    endReading(std::current_exception());
    throw;
  }
}

// Reads the next batch, once it may be read, into the batch given back last (a new one
// when there is none), and tells the follower its count. The lock, held on entry, is
// released for the reading and stays so.
std::unique_ptr<LineBatch> LineBatchReader::readNext(std::unique_lock<std::mutex>& lock) {
  std::size_t maxLines = maxLines_;
  if (following_) {
    maxLines = counts_.front();
    counts_.pop_front();
  }
  std::unique_ptr<LineBatch> batch;
  if (!free_.empty()) {
    batch = std::move(free_.back());
    free_.pop_back();
  }
  lock.unlock();
  if (!batch) batch = std::make_unique<LineBatch>();
  batch->read(*stream_, maxLines, maxBytes_);
  if (follower_ != nullptr) follower_->follow(batch->size() + (batch->isLast() ? 1 : 0));
  return batch;
}

// The reading is over: the stream released, and the failure that ended it (if any) kept
// for every later take.
void LineBatchReader::endReading(std::exception_ptr failure) {
  stream_.reset();
  const std::lock_guard lock(mutex_);
  failure_ = std::move(failure);
  finished_ = true;
}

// Another batch may be read: there is room ahead, and a following reader knows its count.
bool LineBatchReader::mayReadAhead() const {
  const bool room = ready_.empty() || (ready_.size() < kBatchesAhead && readyBytes_ < kBytesAhead);
  return room && (!following_ || !counts_.empty());
}

void LineBatchReader::readAll() {
  std::exception_ptr failure;
  try {
    readBatches();
  } catch (...) {
    // No memory for a batch or its place in the queue: the reading ends with the failure.
    failure = std::current_exception();
  }
  endReading(std::move(failure));
  changed_.notify_all();
}

void LineBatchReader::readBatches() {
  while (true) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || mayReadAhead(); });
    if (stopping_) break;
    std::unique_ptr<LineBatch> batch = readNext(lock);
    const bool last = batch->isLast();
    lock.lock();
    readyBytes_ += batch->memorySize();
    ready_.push_back(std::move(batch));
    lock.unlock();
    changed_.notify_all();
    if (last) break;
  }
}

namespace {

class LinesReadAhead final : public LineStream {
 public:
  LinesReadAhead(LineStreamPtr stream, std::size_t linesPerBatch)
      : reader_(std::move(stream)), linesPerBatch_(linesPerBatch) {
    for (std::size_t i = 0; i < LineBatchReader::kBatchesAhead; ++i) reader_.follow(linesPerBatch_);
  }

  std::optional<std::string_view> next() override {
    while (!batch_ || position_ == batch_->size()) {
      if (batch_ && batch_->isLast()) {
        if (batch_->failure) std::rethrow_exception(batch_->failure);
        return std::nullopt;
      }
      if (batch_) reader_.giveBack(std::move(batch_));
      batch_ = reader_.take();
      if (!batch_) return std::nullopt;
      reader_.follow(linesPerBatch_);
      position_ = 0;
    }
    return batch_->line(position_++);
  }

 private:
  LineBatchReader reader_;
  const std::size_t linesPerBatch_;
  std::unique_ptr<LineBatch> batch_;  // the one whose lines are handed out
  std::size_t position_ = 0;          // of the next line in it
};

}  // namespace

LineStreamPtr readLinesAhead(LineStreamPtr stream, std::size_t linesPerBatch) {
  return std::make_unique<LinesReadAhead>(std::move(stream), linesPerBatch);
}

}  // namespace vantu::support
