#include "vantu/evaluation/line_batches.hpp"

#include <utility>

namespace vantu {

void LineBatch::read(support::LineStream& stream, std::size_t capacity) {
  text_.clear();
  ends_.clear();
  ended = false;
  failure = nullptr;
  try {
    while (ends_.size() < capacity) {
      const std::optional<std::string_view> line = stream.next();
      if (!line) {
        ended = true;
        return;
      }
      text_.append(*line);
      ends_.push_back(text_.size());
    }
  } catch (...) {
    failure = std::current_exception();
  }
}

LineBatchReader::LineBatchReader(support::LineStreamPtr stream, std::size_t capacity)
    : stream_(std::move(stream)), capacity_(capacity) {}

LineBatchReader::~LineBatchReader() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
}

std::unique_ptr<LineBatch> LineBatchReader::take() {
  if (!reader_.joinable()) reader_ = std::thread([this] { readAll(); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
  if (ready_.empty()) return nullptr;
  std::unique_ptr<LineBatch> batch = std::move(ready_.front());
  ready_.pop_front();
  changed_.notify_all();
  return batch;
}

void LineBatchReader::giveBack(std::unique_ptr<LineBatch> batch) {
  const std::lock_guard lock(mutex_);
  free_.push_back(std::move(batch));
}

void LineBatchReader::readAll() {
  while (true) {
    std::unique_ptr<LineBatch> batch;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || ready_.size() < kBatchesAhead; });
      if (stopping_) break;
      if (!free_.empty()) {
        batch = std::move(free_.back());
        free_.pop_back();
      }
    }
    if (!batch) batch = std::make_unique<LineBatch>();
    batch->read(*stream_, capacity_);
    const bool last = batch->isLast();
    {
      const std::lock_guard lock(mutex_);
      ready_.push_back(std::move(batch));
    }
    changed_.notify_all();
    if (last) break;
  }
  stream_.reset();
  const std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

}  // namespace vantu
