/*
 * Reads a stream of lines in batches ahead of their use, on a thread of the reader's own or, where
 * none could be started, inside take(). A batch goes round: filled, queued in ready_, taken, given
 * back to free_ and filled again. The mutex guards the queues and the end state, and changed_
 * wakes both the reading and the taking side. A leading reader tells its follower the line count
 * of each batch, so that their k-th batches cover the same positions.
 */
#include "vantu/evaluation/line_batches.hpp"

#include <utility>

#include "support/thread_start.hpp"

namespace vantu {

void LineBatch::read(support::LineStream& stream, std::size_t maxLines, std::size_t maxBytes) {
  text_.clear();
  ends_.clear();
  ended = false;
  failure = nullptr;
  try {
    // A failure is kept in the batch instead of thrown, so that the taker can use the lines before
    // it first.
    ended = !support::appendLines(stream, text_, ends_, maxLines, maxBytes);
  } catch (...) {
    failure = std::current_exception();
  }
}

LineBatchReader::LineBatchReader(support::LineStreamPtr stream, std::size_t maxLines, std::size_t maxBytes,
                                 LineBatchReader* follower)
    : stream_(std::move(stream)), follower_(follower), following_(false), maxLines_(maxLines), maxBytes_(maxBytes) {
  startReading();
}

// A following reader gets each line count from follow() and has no byte limit, which could end its
// batch before the leader's count.
LineBatchReader::LineBatchReader(support::LineStreamPtr stream)
    : stream_(std::move(stream)), following_(true), maxLines_(0), maxBytes_(SIZE_MAX) {
  startReading();
}

void LineBatchReader::startReading() { readsHere_ = !support::tryStartThread(reader_, [this] { readAll(); }); }

// The join comes before any member goes, as the thread uses them. A follower must outlive its
// leader, whose thread may call follow() until then.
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
  // Batches read before the end are still handed out; only then does a take raise the failure or
  // give null.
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
  std::unique_ptr<LineBatch> batch;
  std::size_t maxLines = maxLines_;
  {
    std::unique_lock lock(mutex_);
    if (finished_) {
      if (failure_) std::rethrow_exception(failure_);
      return nullptr;
    }
    if (following_) {
      // The leading reader tells the count of its batch as soon as it has read it.
      changed_.wait(lock, [this] { return !counts_.empty(); });
      maxLines = counts_.front();
      counts_.pop_front();
    }
    if (!free_.empty()) {
      batch = std::move(free_.back());
      free_.pop_back();
    }
  }
  try {
    if (!batch) batch = std::make_unique<LineBatch>();
    batch->read(*stream_, maxLines, maxBytes_);
    const bool last = batch->isLast();
    // After the last batch the follower is asked for one line more: for 10 lines it gets 11, which
    // shows whether its stream ends there too or goes on.
    if (follower_ != nullptr) follower_->follow(batch->size() + (last ? 1 : 0));
    if (last) endReading(nullptr);
    return batch;
  } catch (...) {
    endReading(std::current_exception());
    throw;
  }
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
  // An empty queue lets a batch be read whatever its size, so one larger than kBytesAhead cannot
  // stall the reading.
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
    std::unique_ptr<LineBatch> batch;
    std::size_t maxLines = maxLines_;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || mayReadAhead(); });
      if (stopping_) break;
      if (following_) {
        maxLines = counts_.front();
        counts_.pop_front();
      }
      if (!free_.empty()) {
        batch = std::move(free_.back());
        free_.pop_back();
      }
    }
    if (!batch) batch = std::make_unique<LineBatch>();
    // Read without the lock, so that take, giveBack and follow go on meanwhile.
    batch->read(*stream_, maxLines, maxBytes_);
    const bool last = batch->isLast();
    if (follower_ != nullptr) follower_->follow(batch->size() + (last ? 1 : 0));
    {
      const std::lock_guard lock(mutex_);
      // The size is added before the move empties the pointer; take() subtracts it again.
      readyBytes_ += batch->memorySize();
      ready_.push_back(std::move(batch));
    }
    changed_.notify_all();
    if (last) break;
  }
}

namespace {

class LinesReadAhead final : public support::LineStream {
 public:
  LinesReadAhead(support::LineStreamPtr stream, std::size_t linesPerBatch)
      : reader_(std::move(stream)), linesPerBatch_(linesPerBatch) {
    // The reader only reads for counts it was given, so it starts with kBatchesAhead of them, and
    // next() adds one for each batch taken.
    for (std::size_t i = 0; i < LineBatchReader::kBatchesAhead; ++i) reader_.follow(linesPerBatch_);
  }

  std::optional<std::string_view> next() override {
    // A loop, as a batch may hold no lines. A line handed out views its batch, so it holds only
    // until a later call gives that batch back.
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

support::LineStreamPtr readLinesAhead(support::LineStreamPtr stream, std::size_t linesPerBatch) {
  return std::make_unique<LinesReadAhead>(std::move(stream), linesPerBatch);
}

}  // namespace vantu
